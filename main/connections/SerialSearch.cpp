#include "SerialSearch.h"

#include <QDebug>

SerialSearch::SerialSearch(QObject *parent)
    : QObject(parent)
{
}

SerialSearch::~SerialSearch()
{
    qDebug() << "SerialSearch" << this << "is deleted";
}

void SerialSearch::search(const QByteArray &, const QByteArray &, char)
{
}

void SerialSearch::searchPort(const QString &, const QByteArray &, const QByteArray &, char)
{
}
