#include "LayerCheck.h"

#include <QCoreApplication>
#include <QTextStream>

// Checks the suite's folders against their layer order; the configure step
// writes the manifest. Prints one line per violation and fails if any.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: layer_check <manifest>\n";
        return 2;
    }
    LayerManifest manifest;
    QString error;
    if (!manifest.read(app.arguments().at(1), &error)) {
        err << error << '\n';
        return 2;
    }
    const QList<LayerViolation> violations = LayerCheck(manifest).violations();
    for (const LayerViolation &violation : violations) {
        if (violation.file.isEmpty())
            out << violation.text << '\n';
        else
            out << violation.file << ':' << violation.line << ": " << violation.text << '\n';
    }
    out << violations.size() << " layer violations in " << manifest.targets.size()
        << " programs and libraries of " << manifest.layers.size() << " layers\n";
    return violations.isEmpty() ? 0 : 1;
}
