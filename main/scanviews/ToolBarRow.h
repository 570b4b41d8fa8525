#pragma once

#include <QWidget>

class QHBoxLayout;

// The row above a dock's plots: a navigation bar and the dock's menu
// button, the room between them following the width of the table beside
// the plot. The row gives up that room when the dock gets narrower, but
// never what the bar and the button show: narrower, the window would cut
// their texts. It asks for no more than that; the dock's width decides.
class ToolBarRow : public QWidget
{
public:
    // The row lays out its items with the layout, at least leastSpacing
    // apart.
    ToolBarRow(QHBoxLayout *layout, int leastSpacing, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    QHBoxLayout *m_layout;
    int m_leastSpacing;
};
