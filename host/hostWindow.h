#pragma once
// The window the host shows a panel in. A panel that asks to be scaled
// (scaleWithCanvas="true" in its file, built with the canvas scaler) is the
// window itself and follows its size; any other keeps its size inside a
// scroll area, which shows scroll bars when the window is smaller than the
// panel. Either window opens at the panel's size, as far as the screen holds it.

class QWidget;

// The window for `panel`: `panel` itself, or a new scroll area that holds it
// (the caller owns it; deleting the panel first is fine).
QWidget* velk_hostWindowFor(QWidget* panel, bool scaled);
