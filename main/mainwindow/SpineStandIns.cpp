/*
 * Fills a placeholder page with one centred, greyed-out title; the page owns the label and layout
 * and deletes them with itself.
 */
#include "SpineStandIns.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
void addTitle(QWidget *page, const QString &text)
{
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(text, page);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    layout->addWidget(label);
}
} // namespace

HyvStatusPane::HyvStatusPane(DeviceProxy *, ConfigurationManager *, QWidget *parent)
    : QWidget(parent)
{
    addTitle(this, tr("HYV"));
}
