#pragma once
// Dialogs open whole on the screen: a dialog whose frame would reach past
// the screen's free area (a large desktop font on a small screen) is made
// as large as that area allows and placed whole on it; its pages scroll, or
// its layout shares out the room it gets.

class QObject;

namespace qel {

// Until `owner` goes, every dialog of the program is fitted so when it is shown.
void FitDialogsToScreen(QObject *owner);

} // namespace qel
