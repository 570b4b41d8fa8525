#pragma once

class QWidget;

// Fits a window's frame into the part of its screen that windows may use
// (the screen without the desktop's panels). A window that fits stays as it
// is. One reaching past the right or bottom edge is made smaller from where
// it stands, down to its least size, and only then moved back; one wider or
// taller than the area takes the area's size. A maximized or full-screen
// window is left to the desktop. Called as the window is shown, it fits the
// window again once the desktop has put its frame around it.
void fitWindowToScreen(QWidget *window);

// The one rule by which every window of the program comes on the screen.
// As it is shown, a window the program has not put somewhere itself is
// centred on the window it belongs to (a dialog of none on the window in
// use, else on its screen), at the size it takes as it is shown; then it is
// fitted as fitWindowToScreen does, in one move. Once the desktop has framed
// it and reports it as the program asked (a centred one is centred again
// then, also when the desktop is slow to report) it is fitted once more
// with its frame; after that it is moved only when the program itself gives
// it another size or place while it is shown: a centred window given
// another size is centred again unless it was moved meanwhile, and one the
// program made reach past the screen's edge comes back. What the desktop or
// the user does to a framed window is never answered with a move. Menus and
// tool tips are left to the toolkit.
void placeWindowOnScreen(QWidget *window);

// The window's least size follows what its layout asks but stays within
// the part of its screen that windows may use, its frame counted: docks or
// content that ask for more are squeezed instead of making the window larger
// than the screen. Works with placeWindowsOnScreen, which follows the
// window's layout changes.
void keepLeastSizeOnScreen(QWidget *window);

// Applies placeWindowOnScreen to every window of the application as it is
// shown, through an event filter on the application; once is enough.
void placeWindowsOnScreen();

// The least width at which a desktop's title bar shows the window's whole
// title: its text in the bold font title bars draw, beside the window's icon
// and its minimize, maximize and close buttons and with the room desktops
// leave at both ends of a title, each of these a title bar's height wide.
int titleBarWidth(const QWidget *window);
