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
