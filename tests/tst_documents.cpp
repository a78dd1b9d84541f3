// The README, the manual pages and the menu entry against the program's own rules: the settings'
// ranges and defaults, the help box's words, the marks' bounds and the menu's languages. The
// documents stay plain text that anyone edits; this is what tells when one of them no longer says
// what the program does.
#include "forms/Unit1.h"
#include "forms/settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

namespace {

QString ReadSource(const QString& path) {
    QFile file(QStringLiteral(SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The lines of a manual page's section, from its .SH line to the next one.
QStringList Section(const QString& page, const QString& heading) {
    QStringList lines;
    bool inside = false;
    for (const QString& line : page.split('\n')) {
        if (line.startsWith(".SH")) {
            inside = line == ".SH " + heading;
        } else if (inside) {
            lines << line;
        }
    }
    return lines;
}

struct Described {
    QString name;
    QString text;
};

// The arguments a manual page describes with .TP and .I, in order, each with the text under it.
QList<Described> DescribedArguments(const QStringList& section) {
    QList<Described> arguments;
    bool open = false;
    for (int i = 0; i < section.size(); ++i) {
        const QString& line = section[i];
        if (line == ".TP" || line == ".PP") {
            open = line == ".TP" && i + 1 < section.size() && section[i + 1].startsWith(".I ");
            if (open) {
                arguments.append({section[i + 1].mid(3), {}});
                ++i;
            }
        } else if (open) {
            arguments.back().text += line + ' ';
        }
    }
    return arguments;
}

QString Expected(const SettingRule& rule) {
    return QString("%1..%2, %3").arg(rule.lowest).arg(rule.highest).arg(rule.fallback);
}

} // namespace

class DocumentsTest : public QObject {
    Q_OBJECT

private slots:
    void readmeTable();
    void readmeScale();
    void manPageArguments_data();
    void manPageArguments();
    void menuEntryInALanguage_data();
    void menuEntryInALanguage();
};

void DocumentsTest::readmeTable() {
    const QString readme = ReadSource("README.md");
    QVERIFY2(!readme.isEmpty(), "README.md not found in " SOURCE_DIR);
    const QStringList lines = readme.split('\n');
    const qsizetype header = lines.indexOf("| setting | range | default |");
    QVERIFY2(header >= 0, "README.md has no table of the settings");
    const QRegularExpression row(R"(^\|([^|]+)\| (-?\d+) to (-?\d+) \| (-?\d+) \|$)");
    QStringList rows;
    for (qsizetype i = header + 2; i < lines.size() && lines[i].startsWith('|'); ++i) {
        rows << lines[i];
    }
    QCOMPARE(rows.size(), qsizetype(settingRules.size()));
    for (std::size_t i = 0; i < settingRules.size(); ++i) {
        const QString& line = rows[static_cast<qsizetype>(i)];
        const QRegularExpressionMatch match = row.match(line);
        QVERIFY2(match.hasMatch(), qPrintable("not a row of range and default: " + line));
        QCOMPARE(QString("%1..%2, %3").arg(match.captured(2), match.captured(3), match.captured(4)),
                 Expected(settingRules[i]));
    }
}

void DocumentsTest::readmeScale() {
    const QString expected = QString("a mark on the school scale %1 to %2.")
                                 .arg(markRules.back().mark)
                                 .arg(markRules.front().mark);
    QVERIFY2(ReadSource("README.md").simplified().contains(expected),
             qPrintable("README.md lacks: " + expected));
}

void DocumentsTest::manPageArguments_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("arguments"); // the heading of the section of the arguments
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("range");    // a pattern of the range, its bounds captured
    QTest::addColumn<QString>("fallback"); // a pattern of the default, captured
    QTest::addColumn<QString>("scale");    // the sentence of the marks' scale, %1 the lowest, %2 the best
    QTest::addColumn<QString>("mark");     // a pattern of a mark and the percentage it needs
    QTest::addColumn<QString>("lowest");   // a pattern of the mark of every other percentage

    QTest::newRow("English") << "data/man/equation-trainer.1"
                             << "ARGUMENTS"
                             << "DESCRIPTION"
                             << R"(from (-?\d+) to (-?\d+)\.)"
                             << R"(The default is (-?\d+)\.)"
                             << "on the school scale %1 to %2:"
                             << R"((\d+) for more than (\d+))"
                             << R"((\d+) otherwise\.)";
    QTest::newRow("Russian") << "data/man/equation-trainer.ru.1"
                             << "АРГУМЕНТЫ"
                             << "ОПИСАНИЕ"
                             << R"(от (-?\d+) до (-?\d+)\.)"
                             << R"(По умолчанию (-?\d+)\.)"
                             << "по школьной шкале от %1 до %2:"
                             << R"((\d+) \\\(em больше (\d+))"
                             << R"(иначе (\d+)\.)";
}

void DocumentsTest::manPageArguments() {
    QFETCH(QString, path);
    QFETCH(QString, arguments);
    QFETCH(QString, description);
    QFETCH(QString, range);
    QFETCH(QString, fallback);
    QFETCH(QString, scale);
    QFETCH(QString, mark);
    QFETCH(QString, lowest);
    const QString page = ReadSource(path);
    QVERIFY2(!page.isEmpty(), qPrintable(path + " not found in " SOURCE_DIR));

    const QStringList section = Section(page, arguments);
    const QList<Described> described = DescribedArguments(section);
    QCOMPARE(described.size(), qsizetype(settingRules.size()));
    for (std::size_t i = 0; i < settingRules.size(); ++i) {
        const Described& argument = described[static_cast<qsizetype>(i)];
        const QRegularExpressionMatch bounds = QRegularExpression(range).match(argument.text);
        const QRegularExpressionMatch byDefault = QRegularExpression(fallback).match(argument.text);
        QVERIFY2(bounds.hasMatch() && byDefault.hasMatch(),
                 qPrintable(argument.name + " has no range or no default: " + argument.text));
        QCOMPARE(QString("%1..%2, %3").arg(bounds.captured(1), bounds.captured(2), byDefault.captured(1)),
                 Expected(settingRules[i]));
    }
    // The help box's words, as the box shows them.
    QVERIFY2(section.join(' ').contains(CommandLineHelp().ToQString()),
             qPrintable(path + " does not quote the help box"));

    // The marks, best first, each with the percentage it needs to exceed, then the lowest.
    const QString text = Section(page, description).join(' ');
    const QString expectedScale = scale.arg(markRules.back().mark).arg(markRules.front().mark);
    QVERIFY2(text.contains(expectedScale), qPrintable(path + " lacks: " + expectedScale));
    QStringList written;
    for (auto it = QRegularExpression(mark).globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        written << match.captured(1) + " > " + match.captured(2);
    }
    const QRegularExpressionMatch last = QRegularExpression(lowest).match(text);
    QVERIFY2(last.hasMatch(), qPrintable(path + " does not say which mark the rest is given"));
    written << last.captured(1);
    QStringList rules;
    for (const MarkRule& rule : markRules) {
        rules << (&rule == &markRules.back() ? QString::number(rule.mark)
                                             : QString("%1 > %2").arg(rule.mark).arg(rule.above));
    }
    QCOMPARE(written, rules);
}

void DocumentsTest::menuEntryInALanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("russian");
    QTest::newRow("German") << "de_DE" << false;
    QTest::newRow("English") << "en_GB" << false;
    QTest::newRow("Russian") << "ru_RU" << true;
    QTest::newRow("Ukrainian") << "uk_UA" << false;
}

// What a menu shows in a language: the key for language_COUNTRY, else for the language, else the
// untranslated one. The name, the generic name and the comment are all in one language, English
// where the entry has no translation for the desktop's.
void DocumentsTest::menuEntryInALanguage() {
    QFETCH(QString, language);
    QFETCH(bool, russian);
    const QString entry = ReadSource("data/io.github.equation_trainer.desktop");
    QVERIFY2(!entry.isEmpty(), "the desktop entry not found in " SOURCE_DIR);
    QHash<QString, QString> values;
    for (const QString& line : entry.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && !line.startsWith('#')) {
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    const QString shortLanguage = language.section('_', 0, 0);
    for (const QString key : {"Name", "GenericName", "Comment", "Keywords"}) {
        const QString read = values.value(key + "[" + language + "]",
                                          values.value(key + "[" + shortLanguage + "]", values.value(key)));
        QVERIFY2(!read.isEmpty(), qPrintable(key));
        const bool cyrillic = read.contains(QRegularExpression("[\\x{0400}-\\x{04FF}]"));
        const bool latin = read.contains(QRegularExpression("[A-Za-z]"));
        QVERIFY2(cyrillic == russian && latin != russian, qPrintable(key + ": " + read));
    }
}

QTEST_APPLESS_MAIN(DocumentsTest)
#include "tst_documents.moc"
