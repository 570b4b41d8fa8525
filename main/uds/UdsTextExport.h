#pragma once

#include <QString>
#include <QStringList>

class UdsCfg;

// The text the signal tables and the signal plot share in their exports.
namespace UdsTextExport {

inline constexpr int FieldWidth = 25;

// The export file header, the connected RGA's identity and settings, the
// "User-Defined Signals" heading and the head of the definition list.
void appendDefinitionHead(QStringList &lines);
// One line of the definition list: the name and its comma, then the
// expression, each left-aligned in a field.
QString definitionLine(const UdsCfg &cfg);

} // namespace UdsTextExport
