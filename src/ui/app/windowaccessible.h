#pragma once
// Screen readers find windows from the application down, and Qt leaves pop-up
// menus out of that tree: the main window's visible pop-ups are added to its
// children there, so a reader can walk to the app list's menu while it shows.

// Installs that for MainWindow; call once, before the window is shown.
void exposeWindowPopups();
