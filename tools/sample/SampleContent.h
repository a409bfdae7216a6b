#pragma once

#include <QSize>
#include <QString>
#include <vector>

namespace qv::sample {

struct SampleChapter {
    int cid = 0;
    QString name;
};

struct SampleQuestion {
    QString qid;
    int cid = 0;
    int priority = 0;
    QString swfFile; // relative to data\, "\" between folder and name
    QString ask;     // line breaks marked with "@jw" (some "@JW")
    QString askPic;  // relative to data\, empty when the text is shown
    int taskKind = 0;
    int seed = 0;
};

struct SampleRoom {
    int eid = 0;
    QString examroom; // "CID-priority,CID-priority,..."
};

// The subject of the sample installation: chapters, questions and fixed exam rooms.
struct SampleContent {
    QString km;
    QString version;
    std::vector<SampleChapter> chapters;
    std::vector<SampleQuestion> questions;
    std::vector<SampleRoom> rooms;

    // movieSize: the size of the question movies, which decides where their targets lie.
    static SampleContent make(QSize movieSize);
};

// "q\Q0101.swf" -> "q/Q0101.swf": the names in the bank use the backslash as folder separator.
QString localPath(const QString &bankName);

} // namespace qv::sample
