// The screen: 80 columns by 50 rows of character cells, one ray and one cell each. The frame
// buffers, the terminal, the overlay picture and the render tool's records all have this size.
#pragma once

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 50;
constexpr int kScreenCells = kScreenColumns * kScreenRows;
