#pragma once

#include <QString>

// The values fixed by the installation, read from its settings file in the program folder.
// The bank key, the signing text and the update key are secrets: never log or show them.
struct InstallationSettings {
    QString bankKey;           // 30 characters; the bank's pages are encrypted with it
    QString appTitle;          // product name, two blanks, "官网：" and the web address
    QString flashDownloadPage; // where the Flash engine can be had
    QString updateHost;        // the update service's host, with scheme and port
    QString updateNamespace;   // SOAP namespace of the update service
    QString signingText;       // 17 characters, first part of the update request key
    QString updateVerifyKey;   // Ed25519 public key (hex) that signs downloaded update files

    static QString fileName(); // "installation.ini"
    // Reads the file beside the program at every call. A file that is missing, empty or unreadable, a
    // missing key or a bank key of another length raises qv::Error naming the file and the key.
    static InstallationSettings read();
    static InstallationSettings readFrom(const QString &path);
    // Replaces the file whole, readable and writable by its owner only.
    void writeTo(const QString &path) const;
};
