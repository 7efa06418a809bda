#pragma once
// Dialogs open whole on the screen: a dialog whose frame would reach past
// the screen's free area (a large desktop font on a small screen) is made
// as large as that area allows and placed whole on it; its pages scroll, or
// its layout shares out the room it gets.

#include <QSize>

class QObject;
class QWidget;

namespace qel {

// The room for `dialog` on its screen's free area, inside the frame the
// window system is expected to put around it.
QSize ScreenRoomFor(const QWidget &dialog);

// Until `owner` goes, every dialog of the program is fitted so when it is shown.
void FitDialogsToScreen(QObject *owner);

} // namespace qel
