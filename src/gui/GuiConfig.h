// Build switch between the toolkit's two generations. The first (drawn
// controls) registers its window class on every open and paints at once; the
// second (bitmap controls, GUI_SECOND_GENERATION=1) registers the class once
// per library while editors exist, paints a background bitmap and skips
// drawing while closed.
#pragma once

#ifndef GUI_SECOND_GENERATION
#define GUI_SECOND_GENERATION 0
#endif

namespace gui {

inline constexpr bool kSecondGeneration = GUI_SECOND_GENERATION != 0;

}  // namespace gui
