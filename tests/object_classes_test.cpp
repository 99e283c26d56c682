// The list of object classes against the family as the sources declare it and as the film builds
// it: a class of the family missing from the list, or a class the list lost, fails here by name.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compound/object_classes.h"
#include "driver/scene_setup.h"
#include "raytrace/scene.h"

namespace {

// Holds the compile-time list of object classes against two independent witnesses: the text of the
// project's sources and the objects that setupScene really builds. Both sides are reduced to class
// names, typeid names demangled on one side and identifiers cut out of the source text on the
// other, so they match only for classes outside any namespace. The scan collects every derived
// class with its base first and works out afterwards which ones lead back to SceneObject. The
// built scene is walked down through groups and rings, and the last test pins down the exact-class
// visit itself.
std::string className(const std::type_info& type)
{
    // The demangler returns a malloc'd buffer, hence std::free as the deleter. On failure status
    // is not 0 and the mangled name stands in, so a message still names something.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? name.get() : type.name();
}

// The argument is there only so that Listed can be deduced; the pack expansion then adds one name
// per entry.
template <class... Listed>
std::set<std::string> listedNames(ObjectClassList<Listed...>)
{
    return {className(typeid(typename Listed::Type))...};
}

// The cast matters for bytes above 127: std::isalnum is undefined for a negative char.
bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The declarations "class NAME [final] : public BASE" in source, as NAME -> BASE.
std::vector<std::pair<std::string, std::string>> derivedClasses(const std::string& source)
{
    std::vector<std::pair<std::string, std::string>> found;
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at]))) ++at;
    };
    // Returns an empty string, without moving, when at is not on a word character; callers use
    // that to notice a missing name.
    auto word = [&] {
        const size_t from = at;
        while (at < source.size() && isWordCharacter(source[at])) ++at;
        return source.substr(from, at - from);
    };
    while ((at = source.find("class", at)) != std::string::npos) {
        // Passes over "class" as the tail of a longer word, as in "subclass".
        if (at > 0 && isWordCharacter(source[at - 1])) {
            at += 5;
            continue;
        }
        at += 5;
        skipSpace();
        std::string name = word();
        skipSpace();
        // at never exceeds source.size(), so compare cannot throw here, even at the end of the
        // text.
        if (source.compare(at, 5, "final") == 0) {
            at += 5;
            skipSpace();
        }
        // Drops forward declarations, template parameters and classes without a base. The search
        // resumes from at, which has already moved on, so the loop always advances.
        if (name.empty() || at >= source.size() || source[at] != ':') continue;
        ++at;
        skipSpace();
        // Also turns away "enum class Kind : int", where the word after the colon is a type.
        if (word() != "public") continue;
        skipSpace();
        const std::string base = word();
        // Only the first base counts: "class A final : public B, public C" gives A -> B.
        if (!base.empty()) found.emplace_back(name, base);
    }
    return found;
}

// Every class the project's sources derive from SceneObject, directly or through another, with
// the file that declares it.
std::map<std::string, std::string> familyInSources()
{
    const std::filesystem::path root = VANTREL_SOURCE_DIR;
    std::map<std::string, std::pair<std::string, std::string>> bases;  // class -> base, file
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it){}; ++it) {
        const std::string name = it->path().filename().string();
        // The tests folder must stay out: the Unlisted class below derives from Sphere and would
        // otherwise be reported as missing from the list.
        if (it->is_directory() && (name == "build" || name == "tests" || name.starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (!it->is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        std::ifstream file(it->path());
        std::stringstream text;
        text << file.rdbuf();
        for (const auto& [derived, base] : derivedClasses(text.str()))
            bases[derived] = {base, std::filesystem::relative(it->path(), root).string()};
    }
    std::map<std::string, std::string> family;
    // Repeats until a pass adds nothing, because the map runs in name order and a class may come
    // before its base. With A -> B and B -> SceneObject, the first pass adds only B, the second
    // adds A and the third ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, declared] : bases) {
            if (family.count(name)) continue;
            if (declared.first == "SceneObject" || family.count(declared.first)) {
                family[name] = declared.second;
                grew = true;
            }
        }
    }
    return family;
}

TEST(ObjectClasses, ListHoldsEveryClassOfTheFamilyInTheSources)
{
    const std::map<std::string, std::string> family = familyInSources();
    const std::set<std::string> listed = listedNames(ObjectClasses{});
    // An empty or nearly empty scan would let the loop below pass without checking anything.
    ASSERT_GE(family.size(), 10u) << "the scan of " << VANTREL_SOURCE_DIR << " found too few classes";
    for (const auto& [name, file] : family) {
        EXPECT_TRUE(listed.count(name)) << name << " (" << file << ") derives from SceneObject but is not in "
                                        << "ObjectClasses (compound/object_classes.h)";
    }
    for (const std::string& name : listed) EXPECT_TRUE(family.count(name)) << name << " is listed but not declared";
}

void expectListed(SceneObject* object, const std::string& where)
{
    // Empty light and object slots are allowed.
    if (object == nullptr) return;
    EXPECT_TRUE(visitExactClass(*object, [](auto&) {}))
        << where << ": " << className(typeid(*object)) << " is not in ObjectClasses (compound/object_classes.h)";
    // Members held by a group or a ring are not in the scene's own arrays, so they are reached
    // only by this recursion; where grows into a path such as "slot 4 child 2".
    if (auto* group = dynamic_cast<CsgGroup*>(object)) {
        for (int i = 0; i < group->childCount; ++i) expectListed(group->children[i], where + " child " + std::to_string(i));
    } else if (auto* ring = dynamic_cast<RotatedObject*>(object)) {
        expectListed(ring->group, where + " group");
    }
}

TEST(ObjectClasses, EveryObjectOfTheFilmIsOfAListedClass)
{
    Scene scene;
    setupScene(scene);
    for (int j = 0; j < kMaxLights; ++j) expectListed(scene.lights[j], "light " + std::to_string(j));
    for (int i = 0; i < kObjectSlots; ++i) expectListed(scene.objects[i], "slot " + std::to_string(i));
    scene.release();
}

// The visit reaches the exact class, not a base that happens to be listed first.
TEST(ObjectClasses, VisitGivesTheExactClass)
{
    TexturedSphere textured(0, 0, 0, 1);
    std::string seen;
    EXPECT_TRUE(visitExactClass(textured, [&](auto& typed) { seen = className(typeid(typed)); }));
    EXPECT_EQ(seen, "TexturedSphere");
    EXPECT_EQ(listedChildClass(textured), ChildClass::Other);
    Sphere plain(0, 0, 0, 1);
    EXPECT_EQ(listedChildClass(plain), ChildClass::Curved);

    // Is a Sphere by inheritance but not by exact type, so the visit must refuse it instead of
    // falling back to the listed base.
    class Unlisted : public Sphere {
    public:
        Unlisted() : Sphere(0, 0, 0, 1) {}
    } unlisted;
    EXPECT_FALSE(visitExactClass(unlisted, [](auto&) { ADD_FAILURE() << "visited an unlisted class"; }));
    EXPECT_EQ(listedChildClass(unlisted), ChildClass::Other);
}

}  // namespace
