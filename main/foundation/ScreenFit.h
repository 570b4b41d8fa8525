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
// fitted as fitWindowToScreen does, again once the desktop has framed it and
// reports it as the program asked (a centred one is centred again then, also
// when the desktop is slow to report), and again whenever it grows or is
// moved by the program past the screen's edge while it is shown, or the
// desktop moves its title bar out of reach. A centred window that the
// program gives another size while it is shown is centred again, unless it
// was moved meanwhile. Menus and tool tips are left to the toolkit.
void placeWindowOnScreen(QWidget *window);

// Applies placeWindowOnScreen to every window of the application as it is
// shown, through an event filter on the application; once is enough.
void placeWindowsOnScreen();

// The least width at which a desktop's title bar shows the window's whole
// title: its text in the bold font title bars draw, beside the window's icon
// and its minimize, maximize and close buttons and with the room desktops
// leave at both ends of a title, each of these a title bar's height wide.
int titleBarWidth(const QWidget *window);
