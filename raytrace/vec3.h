// Vec3: the one vector type of the ray tracer (points and directions).
//
// Number convention: components are stored as float; every right-hand side is evaluated in
// double, left to right, and rounded to float once when it is stored. dot() and length()
// return floats, also where they stand inside a larger expression.
#pragma once

#include <cfloat>
#include <cmath>

// The convention holds only where a float expression is evaluated in float and a double one in
// double: x87 maths (i386 without -msse2 -mfpmath=sse) keeps both at 80 bits and makes another film.
static_assert(FLT_EVAL_METHOD == 0, "float evaluation wider than float: build with -msse2 -mfpmath=sse");

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    void set(float nx, float ny, float nz) { x = nx; y = ny; z = nz; }
    void copy(const Vec3& source) { x = source.x; y = source.y; z = source.z; }

    // this = this - other, componentwise.
    void subtract(const Vec3& other)
    {
        x = static_cast<float>(double(x) - double(other.x));
        y = static_cast<float>(double(y) - double(other.y));
        z = static_cast<float>(double(z) - double(other.z));
    }

    float length() const
    {
        return static_cast<float>(std::sqrt(double(x) * double(x) + double(y) * double(y) + double(z) * double(z)));
    }

    float dot(const Vec3& other) const
    {
        return static_cast<float>(double(x) * double(other.x) + double(y) * double(other.y) + double(z) * double(other.z));
    }

    // Rotations compute both new components from the old ones; c and s are floats.
    // Positive angle about x turns +z towards -y (up).
    void rotateX(float a)
    {
        const float c = static_cast<float>(std::cos(double(a)));
        const float s = static_cast<float>(std::sin(double(a)));
        const float ny = static_cast<float>(double(y) * double(c) - double(z) * double(s));
        const float nz = static_cast<float>(double(y) * double(s) + double(z) * double(c));
        y = ny;
        z = nz;
    }

    // Positive angle about y turns +z towards +x (right).
    void rotateY(float a)
    {
        turnY(static_cast<float>(std::cos(double(a))), static_cast<float>(std::sin(double(a))));
    }

    // rotateY with the cosine and sine of its angle formed beforehand.
    void turnY(float c, float s)
    {
        const float nx = static_cast<float>(double(x) * double(c) + double(z) * double(s));
        const float nz = static_cast<float>(double(z) * double(c) - double(x) * double(s));
        x = nx;
        z = nz;
    }

    // Positive angle about z turns +x towards +y (clockwise on screen).
    void rotateZ(float a)
    {
        const float c = static_cast<float>(std::cos(double(a)));
        const float s = static_cast<float>(std::sin(double(a)));
        const float nx = static_cast<float>(double(x) * double(c) - double(y) * double(s));
        const float ny = static_cast<float>(double(x) * double(s) + double(y) * double(c));
        x = nx;
        y = ny;
    }

    // this = d - 2 (d . n) n, with k = 2 (d . n) formed once. n is not normalised here.
    void reflect(const Vec3& d, const Vec3& n)
    {
        const float k = static_cast<float>(2.0 * double(d.dot(n)));
        const float nx = static_cast<float>(double(d.x) - double(k) * double(n.x));
        const float ny = static_cast<float>(double(d.y) - double(k) * double(n.y));
        const float nz = static_cast<float>(double(d.z) - double(k) * double(n.z));
        x = nx;
        y = ny;
        z = nz;
    }

    // Each component times the float factor L / length(), length taken once.
    void setLength(float targetLength)
    {
        const float factor = static_cast<float>(double(targetLength) / double(length()));
        scale(factor);
    }

    // The inline normalisation of the ray tracer: each component times the float 1 / length().
    void normalize()
    {
        const float factor = static_cast<float>(1.0 / double(length()));
        scale(factor);
    }

    void scale(float factor)
    {
        x = static_cast<float>(double(x) * double(factor));
        y = static_cast<float>(double(y) * double(factor));
        z = static_cast<float>(double(z) * double(factor));
    }
};

// a - b as a float vector (differences are formed as float Vec3s before use).
inline Vec3 difference(const Vec3& a, const Vec3& b)
{
    Vec3 r = a;
    r.subtract(b);
    return r;
}

// a + b as a float vector.
inline Vec3 sum(const Vec3& a, const Vec3& b)
{
    return Vec3{static_cast<float>(double(a.x) + double(b.x)),
                static_cast<float>(double(a.y) + double(b.y)),
                static_cast<float>(double(a.z) + double(b.z))};
}

// The point o + t d, each component evaluated in double and rounded once.
inline Vec3 pointAlong(const Vec3& o, float t, const Vec3& d)
{
    return Vec3{static_cast<float>(double(o.x) + double(t) * double(d.x)),
                static_cast<float>(double(o.y) + double(t) * double(d.y)),
                static_cast<float>(double(o.z) + double(t) * double(d.z))};
}
