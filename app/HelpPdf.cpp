// Build tool: turns the Markdown help into "hourwright.pdf" with Qt's own text
// document and PDF writer, so the help needs nothing beyond Qt.
//   hw_helppdf <help.md> <out.pdf>

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: hw_helppdf <help.md> <out.pdf>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "hw_helppdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    doc.setMarkdown(QString::fromUtf8(in.readAll()));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #1d4f7a; } h2 { color: #1d4f7a; } code { color: #333333; }"));

    // Written beside and renamed over, so a failed run never leaves half a file.
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString temp = out + QStringLiteral(".part");
    {
        QPdfWriter writer(temp);
        writer.setTitle(QStringLiteral("Hourwright Help"));
        writer.setCreator(QStringLiteral("Hourwright"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
        writer.setResolution(300);
        doc.print(&writer);
    }
    QFile::remove(out);
    if (!QFile::rename(temp, out)) {
        std::fprintf(stderr, "hw_helppdf: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
