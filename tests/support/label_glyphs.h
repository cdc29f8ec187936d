// The label letters of FONT_NORMAL as they must appear on screen, top row first, with the
// glyph's origin at the left of its row 2 (the third row from the bottom).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

inline const std::vector<std::string> glyphPictureX = {
    "........", "........", "........", "........", "##....##", ".##..##.", "..####..",
    "...##...", "..####..", ".##..##.", "##....##", "........", "........"};
inline const std::vector<std::string> glyphPictureY = {
    "........", "........", "........", "........", "##....##", ".##..##.", ".##..##.",
    "..####..", "...##...", "..##....", ".##.....", ".##.....", "##......"};
inline const std::vector<std::string> glyphPictureZ = {
    "........", "........", "........", "........", "########", ".....##.", "....##..",
    "...##...", "..##....", ".##.....", "########", "........", "........"};

}  // namespace testsupport
