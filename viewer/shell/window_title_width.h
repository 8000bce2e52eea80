// Windows whose title names a camera or a long caption are made wide enough
// for the title bar to show the title whole, in whatever language it reads.
#pragma once

class QString;
class QWidget;

namespace kdx::viewer {

// The width `window` needs for its title bar to show `title` whole: the
// title in the title bar's font, beside the window's icon and its three
// buttons, within the window's frame.
int TitleBarWidth(const QWidget& window, const QString& title);

// Widens `window` (laid out to its contents first, when nothing has sized
// it yet) so that its current title shows whole. Call after the title is
// set: the title has then been put into the user's language.
void ShowTitleWhole(QWidget& window);

}  // namespace kdx::viewer
