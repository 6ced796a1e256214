#pragma once

#include <QIcon>
#include <QPixmap>

namespace storemill::ui {

// The program's picture, a small shop front, drawn at size × size pixels.
QPixmap ProgramPicture(int size);

// The program's window icon, the picture at the usual icon sizes.
QIcon ProgramIcon();

} // namespace storemill::ui
