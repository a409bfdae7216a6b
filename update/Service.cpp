/*
 * Builds the update service's SOAP requests, posts them and reads the named result back out of the
 * reply. A process-wide binding is filled once by RegisterService1Soap; every proxy call reads its
 * SOAPAction template, content type and user agent through Service1SoapRegistration. THTTPRIO owns
 * a Proxy that implements Service1Soap. Each call resolves the URL and namespace, wraps the
 * parameters with envelope, posts with the component's Limits and hands the body to readResult.
 * readResult walks the reply once, refuses DTDs and entities, turns a SOAP Fault into SoapFault
 * and returns either the result's text or its inner markup.
 */
#include "update/Service.h"

#include "engine/InstallationSettings.h"
#include "platform/Error.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <mutex>

namespace {

const QString SoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// A function-local static, so every caller shares one binding that lives until the program ends.
Service1SoapBinding &binding() {
    static Service1SoapBinding b;
    return b;
}

// Uses the xsd:double lexical forms NaN, INF and -INF; finite values take the shortest form that
// reads back exactly, so 2.0 is sent as "2" and 0.1 as "0.1".
QString xsdDouble(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void RegisterService1Soap() {
    static std::once_flag once;
    // call_once fills the binding once, even when several threads register at the same time.
    std::call_once(once, [] {
        Service1SoapBinding &b = binding();
        b.encoding = QStringLiteral("utf-8");
        b.soapActionTemplate = QStringLiteral("%operationName%");
        b.userAgent = QStringLiteral("Borland SOAP 1.2");
        b.contentType = QStringLiteral("text/xml; charset=\"utf-8\"");
    });
}

// Registers first, so a caller never sees the binding's fields still empty.
const Service1SoapBinding &Service1SoapRegistration() {
    RegisterService1Soap();
    return binding();
}

namespace qv::soap {

// The envelope and body carry the SOAP-ENV prefix. The service namespace is the default one, so
// the operation and parameter elements are written unprefixed. The parameters keep their list
// order, and the writer escapes their values.
QByteArray envelope(const QString &ns, const QString &operation,
                    const QList<QPair<QString, QString>> &parameters) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(SoapEnvelopeNs, QStringLiteral("SOAP-ENV"));
    w.writeStartElement(SoapEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(SoapEnvelopeNs, QStringLiteral("Body"));
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, operation);
    for (const auto &[name, value] : parameters)
        w.writeTextElement(ns, name, value);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

namespace {

[[noreturn]] void unreadable(const QString &why) {
    throw qv::Error(QStringLiteral("The update service's reply cannot be read: %1").arg(why));
}

// Namespace declarations are re-emitted as xmlns attributes, because writing the start element by
// its qualified name declares none itself.
void copyToken(const QXmlStreamReader &r, QXmlStreamWriter &w) {
    switch (r.tokenType()) {
    case QXmlStreamReader::StartElement:
        w.writeStartElement(r.qualifiedName().toString());
        for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations())
            w.writeAttribute(d.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                  : QStringLiteral("xmlns:") + d.prefix().toString(),
                             d.namespaceUri().toString());
        for (const QXmlStreamAttribute &a : r.attributes())
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        w.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        if (r.isCDATA())
            w.writeCDATA(r.text().toString());
        else
            w.writeCharacters(r.text().toString());
        break;
    default:
        break; // comments and processing instructions carry nothing for the caller
    }
}

} // namespace

QString readResult(const QByteArray &reply, const QString &operation, bool asMarkup) {
    QXmlStreamReader r(reply);
    const QString resultName = operation + QStringLiteral("Result");
    QString faultString;
    bool inFault = false;
    bool found = false;
    QString text;
    QString markup;
    while (!r.atEnd()) {
        r.readNext();
        // Checked on every token before anything else, so no DTD or entity is ever expanded into a
        // result.
        if (r.tokenType() == QXmlStreamReader::DTD || r.tokenType() == QXmlStreamReader::EntityReference)
            unreadable(QStringLiteral("it carries a document type declaration or an entity"));
        if (r.tokenType() != QXmlStreamReader::StartElement)
            continue;
        // Once set, inFault stays true to the end. A fault therefore wins over any result, and
        // later results are not taken.
        if (r.namespaceUri() == SoapEnvelopeNs && r.name() == QLatin1String("Fault")) {
            inFault = true;
        } else if (inFault && r.name() == QLatin1String("faultstring")) {
            faultString = r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (!inFault && !found && r.name() == resultName) {
            found = true;
            QXmlStreamWriter w(&markup);
            int depth = 0;
            bool children = false;
            // depth counts the elements open inside the result. For <XResult>a<b>c</b>d</XResult>,
            // text is "ad" and markup is "a<b>c</b>d".
            while (!r.atEnd()) {
                r.readNext();
                if (r.tokenType() == QXmlStreamReader::DTD ||
                    r.tokenType() == QXmlStreamReader::EntityReference)
                    unreadable(QStringLiteral("it carries an entity"));
                // This is the result's own end tag; it breaks before copying, so the result
                // element stays out of markup.
                if (r.tokenType() == QXmlStreamReader::EndElement && depth == 0)
                    break;
                if (r.tokenType() == QXmlStreamReader::StartElement) {
                    ++depth;
                    children = true;
                } else if (r.tokenType() == QXmlStreamReader::EndElement) {
                    --depth;
                } else if (r.tokenType() == QXmlStreamReader::Characters && depth == 0) {
                    text += r.text();
                }
                copyToken(r, w);
            }
            // A result sent as escaped text is already the markup.
            if (asMarkup && !children)
                markup = text;
        }
    }
    // Checked after the loop, so a reply cut off after its result still fails.
    if (r.hasError())
        unreadable(r.errorString());
    if (inFault)
        throw SoapFault(QStringLiteral("The update service reported a fault: %1").arg(faultString));
    if (!found)
        unreadable(QStringLiteral("it has no %1").arg(resultName));
    return asMarkup ? markup : text;
}

} // namespace qv::soap

class THTTPRIO::Proxy : public Service1Soap {
public:
    explicit Proxy(THTTPRIO *owner) : m_owner(owner) {}

    QString NewGetVersionNO(const QString &mod_) override {
        return call(QStringLiteral("NewGetVersionNO"), {{QStringLiteral("mod"), mod_}}, false);
    }

    UpdateDataResult UpdateData(const QString &modelEn, double versionNo, const QString &key) override {
        return UpdateDataResult(call(QStringLiteral("UpdateData"),
                                     {{QStringLiteral("modelEn"), modelEn},
                                      {QStringLiteral("versionNo"), xsdDouble(versionNo)},
                                      {QStringLiteral("key"), key}},
                                     true));
    }

private:
    QString call(const QString &operation, const QList<QPair<QString, QString>> &parameters, bool asMarkup) {
        const Service1SoapBinding &b = Service1SoapRegistration();
        QString url = m_owner->URL;
        QString ns = m_owner->Namespace;
        // Settings are read only when the component leaves the URL or the namespace empty.
        if (url.isEmpty() || ns.isEmpty()) {
            const InstallationSettings settings = InstallationSettings::read();
            if (url.isEmpty())
                url = settings.updateHost + QStringLiteral("/Service.asmx");
            if (ns.isEmpty())
                ns = settings.updateNamespace;
        }
        QString action = b.soapActionTemplate;
        action.replace(QStringLiteral("%operationName%"), operation);
        action.prepend(ns);
        const qv::net::Headers headers = {
            {QByteArrayLiteral("SOAPAction"), '"' + action.toUtf8() + '"'},
            {QByteArrayLiteral("Content-Type"), b.contentType.toUtf8()},
            {QByteArrayLiteral("User-Agent"), b.userAgent.toUtf8()},
        };
        const qv::net::Response response =
            qv::net::post(url, headers, qv::soap::envelope(ns, operation, parameters), m_owner->Limits);
        // The body is read only to surface a fault. Any other read error is swallowed, so the HTTP
        // status is what gets reported.
        if (response.status != 200) {
            // A fault comes with status 500; its text says more than the status does.
            try {
                qv::soap::readResult(response.body, operation, asMarkup);
            } catch (const qv::soap::SoapFault &) {
                throw;
            } catch (const qv::Error &) {
            }
            throw qv::Error(
                QStringLiteral("The update service answered with HTTP status %1").arg(response.status));
        }
        return qv::soap::readResult(response.body, operation, asMarkup);
    }

    THTTPRIO *m_owner;
};

// The proxy keeps a raw back pointer and is deleted with the component. The pointer from service()
// is valid only while the component lives.
THTTPRIO::THTTPRIO(QObject *parent) : QObject(parent), m_proxy(new Proxy(this)) {}

THTTPRIO::~THTTPRIO() {
    delete m_proxy;
}

Service1Soap *THTTPRIO::service() {
    return m_proxy;
}
