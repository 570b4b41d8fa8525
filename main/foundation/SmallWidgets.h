#pragma once

#include "NumberFieldCheck.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QList>
#include <QObject>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>

#include <functional>

class QDoubleSpinBox;
class QSlider;
class QToolButton;

// A slider between two step buttons, optionally coupled to a spin box whose
// value it mirrors (minimum + position x single step).
class Slider : public QFrame
{
    Q_OBJECT

public:
    Slider(int buttonStyle, int minimum, int maximum, QDoubleSpinBox *spinBox,
           QWidget *parent = nullptr);

    QSlider *slider() const { return m_slider; }
    QToolButton *leftButton() const { return m_leftButton; }
    QToolButton *rightButton() const { return m_rightButton; }

Q_SIGNALS:
    void valueChanged(double value);

public Q_SLOTS:
    void onSliderValueChanged(int value);
    void onSpinBoxValueChanged(double value);
    void onLeftButtonClicked();
    void onRightButtonClicked();

private:
    void buildForm();

    QToolButton *m_leftButton = nullptr;
    QSlider *m_slider = nullptr;
    QToolButton *m_rightButton = nullptr;
    QDoubleSpinBox *m_spinBox = nullptr;
};

// Swaps a menu push button's icon while the mouse is over it.
class MenuButtonHoverWatcher : public QObject
{
    Q_OBJECT

public:
    explicit MenuButtonHoverWatcher(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Reports every resize of the widgets it watches.
class ResizeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ResizeWatcher(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void resized();
};

// Turns a push button into an information icon: a press shows its tooltip,
// the other mouse and key events are swallowed.
class IconButtonWatcher : public QObject
{
    Q_OBJECT

public:
    explicit IconButtonWatcher(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QEvent::Type> m_swallowedEvents;
};

// A dialog that shows one image.
class ImageViewer : public QDialog
{
    Q_OBJECT

public:
    explicit ImageViewer(const QString &imagePath, QWidget *parent = nullptr);
};

// Table-cell editor for decimal numbers, shown with two decimals. A text the
// spin box does not take (empty, outside its range, with a group separator)
// stays as typed when Return hands it over, and the cell refuses it in a box
// (cellTextRefused) instead of the box putting its last value back unsaid.
class DoubleSpinBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    DoubleSpinBoxDelegate(double minimum, double maximum, double singleStep,
                          QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;

private:
    double m_minimum;
    double m_maximum;
    double m_singleStep;
    char m_format = 'f';
    int m_decimals = 2;
};

// Table-cell editor for a number the cell keeps as its text, read where it
// is used: a text that is no number the cell takes (empty, not a number, with
// a group separator, outside the cell's range) is refused when the editor
// hands it over (cellTextRefused), in a box that names the cell's column, or
// its row where each row of the table holds one quantity; the cell keeps its
// own. A number it takes goes into the cell without the spaces around it.
class NumberTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The numbers the cell at an index takes.
    using Numbers = std::function<CellNumbers(const QModelIndex &)>;

    // Cells that take any number, named by their column.
    explicit NumberTextDelegate(QObject *parent = nullptr);
    // Cells named by the header of orientation namedBy.
    NumberTextDelegate(Numbers numbers, Qt::Orientation namedBy, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    Numbers m_numbers;
    Qt::Orientation m_namedBy = Qt::Horizontal;
};

// Table-cell editor for a text of at most a number of characters, so that a
// typed text fits the room its column keeps. A longer text that the cell
// already holds (read from a file) is edited whole: the editor then takes
// as many characters as that text has.
class TextLengthDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TextLengthDelegate(int maxLength, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

private:
    int m_maxLength;
};

// A table cell whose text may be longer than its column shows (a name read
// from a file): the column cuts it short, and its tool tip gives it whole,
// or as much of it as a tool tip shows.
class ShortenedTextItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    // Room around a text in its cell, more than the style's frame margins.
    static constexpr int cellMargin = 12;

    QVariant data(int role) const override;
};

// A page that scrolls up and down when its window is shorter than the page:
// it asks for its content's least width, its scroll bar's included, and for
// little height, so that the content never makes the window taller than the
// screen.
class VerticalScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit VerticalScrollArea(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
};

// A vertical scroll area that asks for the whole of its content, as its
// least size too. In a window whose least size is kept within the screen
// (keepLeastSizeOnScreen) it shows its content whole where the screen has
// room, the window growing as far as that, and gives way and scrolls only
// where the screen is too short.
class WholeContentScrollArea : public VerticalScrollArea
{
    Q_OBJECT

public:
    explicit WholeContentScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
