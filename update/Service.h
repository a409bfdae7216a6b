#pragma once

#include <QObject>
#include <QString>

#include "platform/Error.h"
#include "platform/net/Http.h"

// The result markup of UpdateData (root element downList): a text type of its own, so it is not taken for
// plain text by accident.
class UpdateDataResult : public QString {
public:
    UpdateDataResult() = default;
    explicit UpdateDataResult(const QString &markup) : QString(markup) {}
};

// The update web service's proxy interface. Every call blocks until the reply is read and raises qv::Error on
// a transport failure, an HTTP error status, a SOAP fault or a reply that cannot be read.
class Service1Soap {
public:
    virtual ~Service1Soap() = default;
    virtual QString NewGetVersionNO(const QString &mod_) = 0;
    virtual UpdateDataResult UpdateData(const QString &modelEn, double versionNo, const QString &key) = 0;
};

// The binding registered once at start: what every client sends.
struct Service1SoapBinding {
    QString encoding;           // "utf-8"
    QString soapActionTemplate; // namespace + "%operationName%"
    QString userAgent;          // "Borland SOAP 1.2"
    QString contentType;        // text/xml; charset="utf-8"
};

void RegisterService1Soap();
const Service1SoapBinding &Service1SoapRegistration();

// The SOAP client component. Endpoint and namespace come from the installation settings at every call unless
// set here (tests set them).
class THTTPRIO : public QObject {
    Q_OBJECT
public:
    explicit THTTPRIO(QObject *parent = nullptr);
    ~THTTPRIO() override;

    QString URL;       // e.g. http://127.0.0.1:8731/Service.asmx; empty: UpdateHost + "/Service.asmx"
    QString Namespace; // empty: UpdateNamespace
    qv::net::Limits Limits;

    // The interface of the component; it lives as long as the component.
    Service1Soap *service();

private:
    class Proxy;
    Proxy *m_proxy;
};

// The request envelope and the reply reading, exposed for tests of the wire form.
namespace qv::soap {
// The service answered with a SOAP fault; the text is the fault's.
class SoapFault : public qv::Error {
public:
    using qv::Error::Error;
};

QByteArray envelope(const QString &ns, const QString &operation,
                    const QList<QPair<QString, QString>> &parameters);
// Returns the text (asMarkup false) or the inner markup of <operation>Result; raises SoapFault on a fault,
// qv::Error on a DTD, an entity or a reply that cannot be read.
QString readResult(const QByteArray &reply, const QString &operation, bool asMarkup);
} // namespace qv::soap
