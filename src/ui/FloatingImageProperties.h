#pragma once

class QAction;

// The floating Image Properties window as the rest of the program sees it:
// dialogs close it while they are open, and the main window brings it back
// when it is next activated.
namespace storemill::ui {

// The main window's "Image Properties..." command: ticked exactly while the
// window is open; triggering it closes an open window. nullptr forgets it.
void SetImagePropertiesCommand(QAction* command);

// Closes the Image Properties window when it is open. With reopen true the
// main window opens it again on its next activation (every dialog does this
// when it opens); with false it stays closed.
void SuspendImageProperties(bool reopen);

// Whether the main window's next activation reopens the window; the main
// window clears it once it has acted on it.
bool& ReopenImageProperties();

} // namespace storemill::ui
