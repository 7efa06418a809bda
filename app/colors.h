#pragma once
// The colour values and their Qt colours live with the platform layer; here
// the program's rules for the colours it draws text in.
#include "platform/colorvalue.h"

#include <QPalette>

class QWidget;

namespace qel {

// A font colour that the desktop decides (window text or another system
// colour, or no colour of its own) rather than one the user or a card chose.
bool IsDesktopTextColor(TColor fontColor);

// The colour text in `fontColor` is drawn in on `background`: a chosen colour
// as ShownChosenColor shows it; the desktop's colour where it reads there
// (4.5:1), else black or white, whichever reads better (a dark desktop's
// light text on a light card or list colour).
QColor ReadableTextColor(TColor fontColor, const QColor &background);

// A colour of its own (the user's, or one stored in a card) as the screen
// shows it on `background`: itself where it reads there (3:1), else brought
// toward black or white, its hue kept, only as far as it needs. What is
// stored, printed and exported keeps the colour itself.
QColor ShownChosenColor(const QColor &color, const QColor &background);

// The hint texts (placeholders) of `w`, drawn on its `face` role, brought
// as far toward black or white as they need to read there (3:1).
void MakeHintTextReadable(QWidget *w, QPalette::ColorRole face);

} // namespace qel
