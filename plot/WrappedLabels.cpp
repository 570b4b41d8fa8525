#include "WrappedLabels.h"

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QWidget>

namespace Graphora::Internal {

namespace {

class WrappedLabelHeight : public QObject
{
public:
    explicit WrappedLabelHeight(QLabel *label)
        : QObject(label)
        , m_label(label)
    {
        label->installEventFilter(this);
        // A new text lays out the label's parent again.
        if (QWidget *parent = label->parentWidget())
            parent->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool changed = watched == m_label ? type == QEvent::Resize || type == QEvent::Show
                                                : type == QEvent::LayoutRequest;
        // Until it is shown, a label has no width of its own to wrap at.
        if (changed && m_label->isVisible())
            m_label->setMinimumHeight(m_label->heightForWidth(m_label->width()));
        return false;
    }

private:
    QLabel *m_label;
};

} // namespace

void keepWrappedLabelsWhole(QWidget *widget)
{
    for (QLabel *label : widget->findChildren<QLabel *>()) {
        if (label->wordWrap())
            new WrappedLabelHeight(label);
    }
}

} // namespace Graphora::Internal
