// quorvane-sample [--class 1|2] [--force] <program-folder>
// Writes a complete program folder: the encrypted bank, the movies and pictures under data/ and the
// installation settings, so that the built programs and the tests have an installation to run on.

#include "engine/InstallationSettings.h"
#include "platform/Error.h"
#include "swf/Movies.h"
#include "tools/sample/SampleBank.h"
#include "tools/sample/SampleContent.h"
#include "tools/sample/SamplePictures.h"
#include "tools/sample/SampleSecrets.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

using namespace qv::sample;

// Every error of the tool goes through here as a qv::Error, which main prints on stderr before
// returning exit code 1.
[[noreturn]] void fail(const QString &text) {
    throw qv::Error(text);
}

// mkpath also creates missing parent folders and succeeds when the folder already exists, so
// callers can use it for each file's folder without checking first.
void makeFolder(const QString &path) {
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Unable to create the folder %1").arg(path));
}

struct Options {
    QString folder;        // absolute, ending with "/"
    QString signingKey;    // the update signing key, kept outside the program folder
    QString updateContent; // the sample update service's folder, outside the program folder; empty: none
    // Only 1 or 2, as checked by parse; 2 selects the 1024x768 movie size and the larger question
    // cards.
    int resolutionClass = 1;
    // Lets an existing bank be replaced; refuseToOverwrite checks it before anything is written.
    bool force = false;
};

// Turns the arguments into absolute paths and checked values, and fails with the usage text when
// the command line does not fit.
Options parse(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a sample Quorvane installation into a program folder."));
    const QCommandLineOption classOption(
        QStringLiteral("class"), QStringLiteral("Base resolution class: 1 (800x600) or 2 (1024x768)."),
        QStringLiteral("1|2"), QStringLiteral("1"));
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("Replace an existing bank."));
    const QCommandLineOption keyOption(
        QStringLiteral("signing-key"),
        QStringLiteral("Where the private key that signs update files is kept (default: beside the folder, "
                       "<folder>.update-signing.key); never inside the program folder."),
        QStringLiteral("file"));
    parser.addOption(classOption);
    parser.addOption(forceOption);
    const QCommandLineOption updateOption(
        QStringLiteral("update-content"),
        QStringLiteral(
            "Where to write the sample update that the update service offers (a newer bank version)."),
        QStringLiteral("folder"));
    parser.addOption(keyOption);
    parser.addOption(updateOption);
    parser.addPositionalArgument(QStringLiteral("program-folder"), QStringLiteral("The folder to fill."));
    const QString usage = QStringLiteral("usage: quorvane-sample [--class 1|2] [--force] <program-folder>");
    // parse is used rather than process so that QCommandLineParser does not end the program
    // itself, and errors go through fail like all others.
    if (!parser.parse(arguments))
        fail(parser.errorText() + QLatin1Char('\n') + usage);
    // Exactly one program folder must be given; giving none or two prints the usage text.
    if (parser.positionalArguments().size() != 1)
        fail(usage);

    Options options;
    const QString cls = parser.value(classOption);
    if (cls != QLatin1String("1") && cls != QLatin1String("2"))
        fail(QStringLiteral("--class must be 1 or 2, not \"%1\"").arg(cls));
    options.resolutionClass = cls.toInt();
    options.force = parser.isSet(forceOption);
    // The folder is made absolute and cleaned, so "a/../prog" given from /x becomes "/x/prog".
    const QString folder = QDir::cleanPath(QDir(parser.positionalArguments().constFirst()).absolutePath());
    // The trailing slash makes the check below match only paths inside the folder: with folder
    // "/x/prog", the default key "/x/prog.update-signing.key" starts with "/x/prog" but not with
    // "/x/prog/", so it passes.
    options.folder = folder + QLatin1Char('/');
    options.signingKey = parser.isSet(keyOption) ? QFileInfo(parser.value(keyOption)).absoluteFilePath()
                                                 : folder + QStringLiteral(".update-signing.key");
    if (parser.isSet(updateOption))
        options.updateContent = QDir::cleanPath(QFileInfo(parser.value(updateOption)).absoluteFilePath());
    // An empty update-content path never starts with the folder, so leaving out --update-content
    // passes this check.
    if (options.signingKey.startsWith(options.folder) || options.updateContent.startsWith(options.folder))
        fail(QStringLiteral(
            "The signing key and the update content must not be kept inside the program folder"));
    return options;
}

QSize movieSizeOf(const Options &options) {
    return options.resolutionClass == 2 ? QSize(1024, 768) : QSize(800, 600);
}

// Writes the frames, the splash, main.swf, and for each question its movie and its optional card
// picture, creating each file's folder first because question paths can name subfolders.
void writeMedia(const QString &data, const Options &options, const SampleContent &content) {
    makeFolder(data);
    const SamplePictures pictures;
    pictures.writeFrames(data);
    pictures.writeSplash(data);

    const bool large = options.resolutionClass == 2;
    const QSize movieSize = movieSizeOf(options);
    // Card sizes follow the resolution class like the movie size: 165x237 for class 1 and 189x355
    // for class 2.
    const QSize cardSize = large ? QSize(189, 355) : QSize(165, 237);
    qv::swf::writeMainMovie(data + QStringLiteral("main.swf"), static_cast<int>(content.chapters.size()),
                            static_cast<int>(content.rooms.size()));
    for (const SampleQuestion &q : content.questions) {
        const QString movie = data + localPath(q.swfFile);
        makeFolder(QFileInfo(movie).absolutePath());
        qv::swf::writeQuestionMovie(
            movie, qv::swf::QuestionMovieSpec{movieSize.width(), movieSize.height(), {}, q.taskKind, q.seed});
        // A question with an empty picture name gets only its movie.
        if (!q.askPic.isEmpty()) {
            const QString picture = data + localPath(q.askPic);
            makeFolder(QFileInfo(picture).absolutePath());
            pictures.writeQuestionCard(picture, cardSize, q.priority, q.ask);
        }
    }
}

QString bankPathOf(const Options &options) {
    return options.folder + QStringLiteral("eQuorDB.db");
}

// main calls this before the GUI application exists, so a refused run stops before anything is
// drawn or written.
void refuseToOverwrite(const Options &options) {
    if (QFileInfo::exists(bankPathOf(options)) && !options.force)
        fail(QStringLiteral("%1 already exists; give --force to replace it").arg(bankPathOf(options)));
}

// The update the sample service offers: one bank version newer than the sample's, a renamed chapter and a
// new notice file.
void writeUpdateContent(const Options &options, const SampleContent &content) {
    // The layout written here, update.json beside a files/ tree whose paths are relative to the
    // program folder, is the one the update service loads from its --content folder.
    const QString root = options.updateContent;
    makeFolder(root + QStringLiteral("/files/data"));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            fail(QStringLiteral("Unable to write %1").arg(path));
    };
    // The newer version is the sample's version plus one, with one decimal: "1.0" gives "2.0", and
    // a version that does not read as a number counts as 0 and gives "1.0".
    const QString newer = QString::number(content.version.toDouble() + 1.0, 'f', 1);
    const QJsonObject update{
        {QStringLiteral("module"), content.km},
        {QStringLiteral("version"), newer},
        {QStringLiteral("fromVersions"), QJsonArray{content.version}},
        {QStringLiteral("sql"),
         QJsonArray{QStringLiteral("update chap set cName = cName || '（新）' where CID = 1")}},
        // "\\r\\n" in a note stands for a line break.
        {QStringLiteral("notes"), QJsonArray{newer + QStringLiteral("版：第一章的名称更新。"),
                                             QStringLiteral("附带更新说明文件\\r\\ndata/notice.txt")}}};
    const QByteArray json = QJsonDocument(update).toJson();
    write(root + QStringLiteral("/update.json"), json);
    write(root + QStringLiteral("/files/data/notice.txt"),
          QStringLiteral("题库已更新到 %1 版。\n").arg(newer).toUtf8());
}

// The order matters: settings and secrets first, then the signing key, the media, the optional
// update, and the bank last; the settings are written only after the bank has been built, and the
// rename comes after that.
void run(const Options &options) {
    makeFolder(options.folder);
    const QString bankPath = bankPathOf(options);

    // An installation that is already there keeps its secrets, so its bank and update files stay valid.
    const QString settingsPath = options.folder + InstallationSettings::fileName();
    InstallationSettings settings;
    // Existing settings are read so that a rerun keeps the same bank key and signing text; only
    // empty values get fresh random text, 30 and 17 characters long.
    if (QFileInfo::exists(settingsPath))
        settings = InstallationSettings::readFrom(settingsPath);
    if (settings.bankKey.isEmpty())
        settings.bankKey = randomText(30);
    if (settings.signingText.isEmpty())
        settings.signingText = randomText(17);
    settings.appTitle =
        QStringLiteral("Quorvane计算机应用能力考试模拟系统  官网：http://www.quorvane.example");
    settings.flashDownloadPage = QStringLiteral("https://ruffle.rs/#downloads");
    settings.updateHost = QStringLiteral("http://127.0.0.1:18080");
    settings.updateNamespace = QStringLiteral("http://tempuri.org/");
    // Only the public half goes into the settings, as 64 hex characters; the private key stays at
    // options.signingKey, outside the program folder.
    settings.updateVerifyKey = loadOrCreateSigningKey(options.signingKey);

    const SampleContent content = SampleContent::make(movieSizeOf(options));
    writeMedia(options.folder + QStringLiteral("data/"), options, content);
    if (!options.updateContent.isEmpty())
        writeUpdateContent(options, content);

    // The new bank is made aside and moved over the old one last, so a failure leaves the old one whole.
    const QString staging = bankPath + QStringLiteral(".new");
    // A staging file left by an earlier failed run is removed so the bank is written into a fresh
    // file.
    if (QFileInfo::exists(staging) && !QFile::remove(staging))
        fail(QStringLiteral("Unable to remove the leftover %1").arg(staging));
    // The bank key bytes are copied out for writeBank and overwritten with zeros on both the
    // failure path and the success path.
    QByteArray key = settings.bankKey.toUtf8();
    try {
        writeBank(staging, key, options.resolutionClass, content);
    } catch (...) {
        key.fill('\0');
        QFile::remove(staging);
        throw;
    }
    key.fill('\0');
    // The settings are written only after a bank has been built with their key.
    settings.writeTo(settingsPath);
    // std::rename moves the staging file over the old bank; if it fails, the staging file is
    // removed and the old bank is left where it was.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(bankPath).constData()) != 0) {
        QFile::remove(staging);
        fail(QStringLiteral("Unable to move the new bank to %1").arg(bankPath));
    }
}

} // namespace

// Arguments are decoded from the local 8-bit encoding and parsed before the GUI application is
// built, so a bad command line fails without starting a Qt GUI.
int main(int argc, char *argv[]) {
    try {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const Options options = parse(arguments);
        refuseToOverwrite(options);

        // Drawing text needs a GUI application; no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        run(options);
        std::fprintf(stdout, "Sample installation (class %d) written to %s\n", options.resolutionClass,
                     QFile::encodeName(options.folder).constData());
        return 0;
    } catch (const qv::Error &e) {
        std::fprintf(stderr, "quorvane-sample: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvane-sample: %s\n", e.what());
    }
    return 1;
}
