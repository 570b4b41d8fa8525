#include "TcpSearch.h"

#include <QDebug>

TcpSearch::TcpSearch(QObject *parent)
    : QObject(parent)
{
}

TcpSearch::~TcpSearch()
{
    qDebug() << "TcpSearch" << this << "is deleted";
}

void TcpSearch::search(const QList<TcpProbe> &)
{
}
