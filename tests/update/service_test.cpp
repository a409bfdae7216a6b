/*
 * Tests the update SOAP client and the update service end to end against a separate
 * ServiceProcess, which records each request it receives as a JSON object holding its method,
 * path, headers and body. The wire-form tests parse each recorded envelope with readBody and
 * compare its operation, namespace and parameter elements with what the bindings must send. Other
 * tests feed crafted replies straight to qv::soap::readResult, drive the call's error paths and
 * its time bound, and fetch the signed manifest from the download route. VersionCheckTest runs
 * Ctl->CheckOnlineVersion against a scripted reply. It swaps the updater for a shell script that
 * only touches a marker file, and it reads the message box the check showed through the UI testing
 * hooks.
 */
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/Error.h"
#include "platform/net/Http.h"
#include "platform/ui/testing/UiTesting.h"
#include "tests/engine/CtlFixture.h"
#include "tests/update/ServiceProcess.h"
#include "update/Service.h"
#include "update/UpdateManifest.h"
#include "update/share.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace uitest = qv::ui::testing;

namespace {

// Headers are recorded as [name, value] pairs, and the first pair whose name matches
// case-insensitively wins. A missing header returns "<absent>", which no expected value equals, so
// a failed comparison shows it plainly.
QString header(const QJsonObject &request, const QString &name) {
    for (const QJsonValue &h : request.value(QStringLiteral("headers")).toArray())
        if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray().at(1).toString();
    return QStringLiteral("<absent>");
}

// The body's operation element: its namespace, its name and its children as (name, namespace, text).
struct Body {
    QString ns;
    QString operation;
    QList<QStringList> children;
};

// Tracks the path of local names from the root: an element three deep is taken as the operation
// and one four deep as a parameter. The result is right only for an envelope whose sole child is
// Body.
Body readBody(const QString &envelope) {
    Body body;
    QXmlStreamReader r(envelope);
    QStringList path;
    // atEnd() is true both at the document's end and after a parse error, so a malformed envelope
    // ends the loop with whatever was gathered and fails as mismatched fields rather than hanging.
    while (!r.readNext() || !r.atEnd()) {
        if (r.isStartElement()) {
            path << r.name().toString();
            if (path.size() == 3) {
                body.ns = r.namespaceUri().toString();
                body.operation = r.name().toString();
            } else if (path.size() == 4) {
                const QString name = r.name().toString();
                const QString ns = r.namespaceUri().toString();
                // readElementText reads through the parameter's end element, so its name is popped
                // here; the end-element branch never sees it.
                body.children.append({name, ns, r.readElementText()});
                path.removeLast();
            }
        } else if (r.isEndElement()) {
            path.removeLast();
        }
        if (r.atEnd())
            break;
    }
    return body;
}

// The client is parented to the given QObject, which deletes it. Each test keeps that owner on the
// stack for the test's whole length.
THTTPRIO *clientFor(const ServiceProcess &service, QObject *parent) {
    auto *client = new THTTPRIO(parent);
    client->URL = service.endpoint();
    client->Namespace = ServiceProcess::ns();
    return client;
}

} // namespace

TEST(SoapWireForm, TheServiceReceivesBothOperationsInTheBindingsForm) {
    ServiceProcess service;
    QObject owner;
    Service1Soap *soap = clientFor(service, &owner)->service();

    // The scripted service answers "2.0|" followed by the subject it received, so this also checks
    // that the Chinese subject survives the trip both ways.
    EXPECT_EQ(soap->NewGetVersionNO(QStringLiteral("中文Excel 2003")), QStringLiteral("2.0|中文Excel 2003"));
    // The key chains the signing text, the subject and the version spelled "1.0". The later tests
    // show that the service faults a key that is not this chain.
    const QString key = TKelv::Md5Chain(ServiceProcess::signingText(), QStringLiteral("中文Excel 2003"),
                                        QStringLiteral("1.0"));
    const UpdateDataResult list = soap->UpdateData(QStringLiteral("中文Excel 2003"), 1.0, key);
    EXPECT_TRUE(list.startsWith(QStringLiteral("<downList>"))) << list.toStdString();

    const QList<QJsonObject> requests = service.requests();
    // Exactly two requests, one per call: a retry or an extra request would shift the indices
    // compared below.
    ASSERT_EQ(requests.size(), 2);
    const struct {
        QString operation;
        QList<QStringList> children;
    } expected[] = {
        {QStringLiteral("NewGetVersionNO"), {{"mod", ServiceProcess::ns(), "中文Excel 2003"}}},
        {QStringLiteral("UpdateData"),
         {{"modelEn", ServiceProcess::ns(), "中文Excel 2003"},
          {"versionNo", ServiceProcess::ns(), "1"},
          {"key", ServiceProcess::ns(), key}}},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].operation.toStdString());
        const QJsonObject &r = requests[i];
        EXPECT_EQ(r.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        EXPECT_EQ(r.value(QStringLiteral("path")).toString(), QStringLiteral("/Service.asmx"));
        // SOAPAction is the namespace joined straight to the operation name, wrapped in double
        // quotes, with no separator added between them.
        EXPECT_EQ(header(r, QStringLiteral("SOAPAction")),
                  QLatin1Char('"') + ServiceProcess::ns() + expected[i].operation + QLatin1Char('"'));
        EXPECT_EQ(header(r, QStringLiteral("Content-Type")), QStringLiteral("text/xml; charset=\"utf-8\""));
        EXPECT_EQ(header(r, QStringLiteral("User-Agent")), QStringLiteral("Borland SOAP 1.2"));
        const QString envelope = r.value(QStringLiteral("body")).toString();
        EXPECT_TRUE(envelope.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
        EXPECT_TRUE(envelope.contains(QStringLiteral(":Envelope xmlns:")));
        EXPECT_TRUE(envelope.contains(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/")));
        const Body body = readBody(envelope);
        EXPECT_EQ(body.operation, expected[i].operation);
        EXPECT_EQ(body.ns, ServiceProcess::ns());
        EXPECT_EQ(body.children, expected[i].children);
    }
}

TEST(SoapWireForm, VersionNumbersTravelAsXmlSchemaDoubles) {
    ServiceProcess service;
    QObject owner;
    Service1Soap *soap = clientFor(service, &owner)->service();
    // Each pair is a double and the text its versionNo element must carry. Whole numbers drop ".0"
    // (10.0 becomes "10", -3.0 becomes "-3") and fractions keep their digits (0.1234).
    for (const auto &[value, text] :
         {std::pair{2.5, "2.5"}, {10.0, "10"}, {0.1234, "0.1234"}, {-3.0, "-3"}}) {
        SCOPED_TRACE(text);
        // Another subject: the service refuses it, and the request is what counts here.
        EXPECT_THROW(soap->UpdateData(QStringLiteral("x"), value, QStringLiteral("k")), qv::soap::SoapFault);
        const Body body = readBody(service.requests().last().value(QStringLiteral("body")).toString());
        ASSERT_EQ(body.children.size(), 3);
        // children[1] is versionNo, and value(2) picks the text out of its (name, namespace, text)
        // triple.
        EXPECT_EQ(body.children[1].value(2), QString::fromLatin1(text));
    }
    // A request key that is not the chain of the signing text is refused.
    EXPECT_THROW(soap->UpdateData(QStringLiteral("中文Excel 2003"), 1.0, QStringLiteral("0123")),
                 qv::soap::SoapFault);
}

// A bank already at the newest version (or at one the content does not name) is offered nothing: a replayed
// update would run its statements again.
TEST(SoapWireForm, TheServiceOffersAnUpdateOnlyFromTheVersionsItNames) {
    ServiceProcess service;
    QObject owner;
    Service1Soap *soap = clientFor(service, &owner)->service();
    const QString km = QStringLiteral("中文Excel 2003");
    // The version goes out twice: as a double, and through the key as the text given. "2" and
    // "2.0" therefore send the same number but different keys.
    const auto ask = [&](const char *version) {
        const QString text = QString::fromLatin1(version);
        return soap->UpdateData(km, text.toDouble(),
                                TKelv::Md5Chain(ServiceProcess::signingText(), km, text));
    };
    // Only 1.0 is a source this content names. The newest version 2.0 (in either spelling), the
    // unknown 3.0 and the in-between 1.5 all fault.
    EXPECT_TRUE(ask("1.0").startsWith(QStringLiteral("<downList>")));
    for (const char *version : {"2.0", "2", "3.0", "1.5"})
        EXPECT_THROW(ask(version), qv::soap::SoapFault) << version;
}

// A manifest signed for a version the content does not offer would vouch for an update never offered from it:
// a reply replayed to a bank at that version would pass.
TEST(UpdateService, SignsAManifestOnlyForTheVersionsItOffers) {
    ServiceProcess service;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns the download's error message, or an empty string with body filled from the saved
    // file. On failure body is left untouched.
    const auto fetch = [&](const QString &name, const QString &query, QByteArray &body) {
        const QString path = dir.filePath(name);
        try {
            qv::net::download(service.baseUrl() + QStringLiteral("/download/") + name + query, path, {},
                              qv::net::Limits{3000, 5000, 0, 0});
        } catch (const qv::Error &e) {
            return e.message();
        }
        QFile file(path);
        body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return QString();
    };
    const struct {
        const char *query;
        bool offered;
    } cases[] = {{"?from=1.0", true},  {"?from=1", true},  {"?from=1.00", true}, {"?from=1.5", false},
                 {"?from=2.0", false}, {"?from=2", false}, {"?from=3", false},   {"?from=abc", false},
                 {"?from=", false},    {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const QString query = QString::fromLatin1(c.query);
        QByteArray json;
        QByteArray signature;
        const QString jsonError = fetch(qv::update::UpdateManifest::jsonName(), query, json);
        const QString signatureError = fetch(qv::update::UpdateManifest::signatureName(), query, signature);
        if (!c.offered) {
            EXPECT_TRUE(jsonError.contains(QStringLiteral("HTTP status 404"))) << jsonError.toStdString();
            EXPECT_TRUE(signatureError.contains(QStringLiteral("HTTP status 404")))
                << signatureError.toStdString();
            continue;
        }
        // Both files have to arrive before verifyManifest is given the JSON, the signature and the
        // service's public key.
        ASSERT_TRUE(jsonError.isEmpty() && signatureError.isEmpty())
            << jsonError.toStdString() << signatureError.toStdString();
        const qv::update::UpdateManifest manifest =
            qv::update::verifyManifest(json, signature, service.publicKeyHex());
        // The manifest spells its source "1.0" whichever spelling the query used.
        EXPECT_EQ(manifest.fromVersion, QStringLiteral("1.0"));
        EXPECT_EQ(manifest.version, QStringLiteral("2.0"));
    }

    // The version asked travels as a number; the reply's manifest addresses spell it as the content does.
    QObject owner;
    const QString km = QStringLiteral("中文Excel 2003");
    const UpdateDataResult list =
        clientFor(service, &owner)
            ->service()
            ->UpdateData(km, 1.0, TKelv::Md5Chain(ServiceProcess::signingText(), km, QStringLiteral("1.0")));
    for (const QString &name :
         {qv::update::UpdateManifest::jsonName(), qv::update::UpdateManifest::signatureName()})
        EXPECT_TRUE(list.contains(name + QStringLiteral("?from=1.0<"))) << list.toStdString();
}

TEST(SoapReply, ResultsFaultsAndHostileMarkup) {
    // head, env and end frame each reply. readResult is called with operation "X", so it looks for
    // XResponse and XResult.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    const QByteArray env =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
    const QByteArray end = "</soap:Body></soap:Envelope>";
    enum Outcome { Text, Fault, Refused };
    const struct {
        const char *name;
        QByteArray reply;
        // The markup cases expect child elements back as markup with their escaping kept
        // ("x&amp;y"), while text that was escaped comes back unescaped. The same list therefore
        // reads the same either way.
        bool markup;
        Outcome outcome;
        QString result;
    } cases[] = {
        {"text result",
         head + env + "<XResponse xmlns=\"n/\"><XResult>2.0|a&amp;b</XResult></XResponse>" + end, false, Text,
         QStringLiteral("2.0|a&b")},
        {"empty result", head + env + "<XResponse xmlns=\"n/\"><XResult/></XResponse>" + end, false, Text,
         QString()},
        {"markup result",
         head + env +
             "<XResponse xmlns=\"n/\"><XResult><downList><a name=\"x&amp;y\">u</a></downList></XResult>"
             "</XResponse>" +
             end,
         true, Text, QStringLiteral("<downList><a name=\"x&amp;y\">u</a></downList>")},
        {"markup sent as text",
         head + env + "<XResponse xmlns=\"n/\"><XResult>&lt;downList/&gt;</XResult></XResponse>" + end, true,
         Text, QStringLiteral("<downList/>")},
        {"fault",
         head + env +
             "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>boom</faultstring></soap:Fault>" +
             end,
         false, Fault, QString()},
        {"DTD", head + "<!DOCTYPE e [<!ENTITY x \"y\">]>" + env + "<XResult>&x;</XResult>" + end, false,
         Refused, QString()},
        {"external entity",
         head + "<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + env + "<XResult>&x;</XResult>" +
             end,
         false, Refused, QString()},
        {"undeclared entity", head + env + "<XResult>&x;</XResult>" + end, false, Refused, QString()},
        {"no result element", head + env + "<XResponse xmlns=\"n/\"/>" + end, false, Refused, QString()},
        {"not XML", "Service Unavailable", false, Refused, QString()},
        {"cut off", head + env + "<XResponse xmlns=\"n/\"><XResult>2.0", false, Refused, QString()},
    };
    // A case passes only through the branch its outcome names. The SoapFault handler comes first,
    // so a fault is told apart from the refusals caught as qv::Error.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QString result = qv::soap::readResult(c.reply, QStringLiteral("X"), c.markup);
            EXPECT_EQ(c.outcome, Text);
            EXPECT_EQ(result, c.result);
        } catch (const qv::soap::SoapFault &e) {
            EXPECT_EQ(c.outcome, Fault) << e.what();
            // The faultstring "boom" has to appear in the message.
            EXPECT_TRUE(e.message().contains(QStringLiteral("boom")));
        } catch (const qv::Error &e) {
            EXPECT_EQ(c.outcome, Refused) << e.what();
        }
    }
}

// Each --bad mode is paired with text its error must contain. The endless reply trips the
// 4194304-byte cap, which is 4 MiB.
TEST(SoapCall, BadAnswersRaiseAndANeverAnsweringServerIsBounded) {
    const struct {
        const char *bad;
        const char *says;
    } cases[] = {{"fault", "fault"},
                 {"http500", "HTTP status 500"},
                 {"hang", "failed"},
                 {"endless-soap", "larger than 4194304 bytes"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bad);
        ServiceProcess service({QStringLiteral("--bad"), QString::fromLatin1(c.bad)});
        QObject owner;
        THTTPRIO *client = clientFor(service, &owner);
        // The 1500 ms total timeout is what ends the hanging case. The 10 s bound below leaves
        // room for the service process to start.
        client->Limits.totalTimeoutMs = 1500;
        QElapsedTimer clock;
        clock.start();
        try {
            client->service()->NewGetVersionNO(QStringLiteral("中文Excel 2003"));
            ADD_FAILURE() << "no error";
        } catch (const qv::Error &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.what();
        }
        EXPECT_LT(clock.elapsed(), 10000);
    }

    QObject owner;
    THTTPRIO client(&owner);
    // The client points at port 1 on loopback, where no listener is expected, so the connection is
    // refused and the call must throw qv::Error.
    client.URL = QStringLiteral("http://127.0.0.1:1/Service.asmx");
    client.Namespace = ServiceProcess::ns();
    EXPECT_THROW(client.service()->NewGetVersionNO(QStringLiteral("x")), qv::Error);
}

class VersionCheckTest : public CtlTest {
protected:
    // Writes a shell script named upDateDown.exe into the fixture folder, executable by its owner,
    // that only creates the marker file. A launch of the updater shows up as the marker appearing.
    void SetUp() override {
        CtlTest::SetUp();
        QFile script(fixture.path(QStringLiteral("upDateDown.exe")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker()).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString marker() const { return fixture.path(QStringLiteral("updater-ran")); }
    // Polls for the marker until the deadline, processing events in 20 ms slices so a launch
    // queued on the event loop gets to run.
    bool updaterRan(int ms) {
        QDeadlineTimer deadline(ms);
        while (!QFile::exists(marker()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFile::exists(marker());
    }
};

TEST_F(VersionCheckTest, EveryOutcomeOfTheCheck) {
    enum Outcome { Updater, UpToDate, NetworkError };
    // Each case has the service's reply, SQL run on the bank after the reset, and the outcome.
    // Versions compare as numbers: 10 is newer than 9.5, and 2.1 equals 2.10. Only the part before
    // the first pipe counts: "3.5|9|9" is newer than 3.4 but not than 3.5. An empty or non-numeric
    // reply, or a non-numeric bank version, gives the network message. An empty user table still
    // launches the updater.
    const struct {
        const char *reply; // nullptr: no service at all
        const char *bankSql;
        Outcome outcome;
    } cases[] = {
        {"2.0|中文Excel 2003", "", Updater},
        {"2.1", "update user set version='2.10'", UpToDate},
        {"10", "update user set version='9.5'", Updater},
        {"9.5", "update user set version='10'", UpToDate},
        {"3.5|9|9", "update user set version='3.4'", Updater},
        {"3.5|9|9", "update user set version='3.5'", UpToDate},
        {"", "", NetworkError},
        {"abc|2", "", NetworkError},
        {"2.0", "update user set version='x'", NetworkError},
        {"0.5", "delete from user", Updater},
        {nullptr, "", NetworkError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "no service");
        QFile::remove(marker());
        uitest::reset();
        // Every case starts from one user row at version 1.0, so the cases cannot leak into each
        // other.
        exec(QStringLiteral("delete from user"));
        exec(QStringLiteral("insert into user values('中文Excel 2003', '1.0')"));
        if (*c.bankSql)
            exec(QString::fromUtf8(c.bankSql));
        std::unique_ptr<ServiceProcess> service;
        if (c.reply) {
            service = std::make_unique<ServiceProcess>(
                QStringList{QStringLiteral("--version-reply"), QString::fromUtf8(c.reply)});
            shareForm->HTTPRIO1->URL = service->endpoint();
        } else {
            shareForm->HTTPRIO1->URL = QStringLiteral("http://127.0.0.1:1/Service.asmx");
        }
        shareForm->HTTPRIO1->Namespace = ServiceProcess::ns();
        // The Ok answer is queued before the call, so the box the check shows is answered and
        // waitForAnswers can return.
        if (c.outcome != Updater)
            uitest::answerNextBox(qv::ui::Ok);
        Ctl->CheckOnlineVersion();
        ASSERT_TRUE(uitest::waitForAnswers());
        // The updater path shows no box at all; the launch is the only sign.
        if (c.outcome == Updater) {
            EXPECT_TRUE(updaterRan(3000));
            EXPECT_TRUE(uitest::shownBoxes().isEmpty());
            continue;
        }
        // The wait is short because no launch is expected; 200 ms only catches one that happens
        // promptly.
        EXPECT_FALSE(updaterRan(200));
        ASSERT_EQ(uitest::shownBoxes().size(), 1);
        const uitest::ShownBox box = uitest::lastBox();
        if (c.outcome == UpToDate) {
            EXPECT_EQ(box.caption, QStringLiteral("升级提示"));
            EXPECT_EQ(box.text, QStringLiteral("已经是最新版本，暂无升级"));
            EXPECT_EQ(box.icon, qv::ui::Icon::Information);
        } else {
            EXPECT_EQ(box.caption, QStringLiteral("错误提示"));
            EXPECT_EQ(box.text, QStringLiteral("网络异常，无法连接升级服务器"));
            EXPECT_EQ(box.icon, qv::ui::Icon::Error);
        }
    }
}

// A SOAP fault and an HTTP 500 both show the same network message as an unreachable server, and
// neither launches the updater.
TEST_F(VersionCheckTest, AFaultOrAnHttpErrorShowsTheNetworkMessage) {
    for (const char *bad : {"fault", "http500"}) {
        SCOPED_TRACE(bad);
        uitest::reset();
        ServiceProcess service({QStringLiteral("--bad"), QString::fromLatin1(bad)});
        shareForm->HTTPRIO1->URL = service.endpoint();
        shareForm->HTTPRIO1->Namespace = ServiceProcess::ns();
        uitest::answerNextBox(qv::ui::Ok);
        Ctl->CheckOnlineVersion();
        ASSERT_TRUE(uitest::waitForAnswers());
        EXPECT_EQ(uitest::lastBox().text, QStringLiteral("网络异常，无法连接升级服务器"));
        EXPECT_FALSE(updaterRan(100));
    }
}
