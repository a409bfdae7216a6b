/*
 * Generates the fixed sample subject: eight chapters holding 82 questions, each with an id, movie
 * name, task kind, seed and question text, plus three exam rooms that list questions as
 * "CID-priority" items. Question text comes from swf::questionTask with the same size, kind and
 * seed the movie uses, so make must get the size the movies are built at. The rooms are built to
 * carry odd cases: a scrambled order, a repeated item and an item that names no question.
 */
#include "tools/sample/SampleContent.h"

#include "swf/Movies.h"

#include <QStringList>
#include <algorithm>

namespace qv::sample {

namespace {

struct ChapterText {
    const char *name;
    int questions;
};

// Chapter 3 holds more questions than the picker shows without scrolling.
std::vector<ChapterText> chapterTexts() {
    return {{"基本操作与界面", 4}, {"工作簿的管理", 5}, {"编辑工作表", 52},    {"格式化工作表", 5},
            {"公式与函数", 5},     {"图表操作", 4},     {"数据管理与分析", 4}, {"打印与页面设置", 3}};
}

QString item(int cid, int priority) {
    return QStringLiteral("%1-%2").arg(cid).arg(priority);
}

} // namespace

QString localPath(const QString &bankName) {
    QString path = bankName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

SampleContent SampleContent::make(QSize movieSize) {
    SampleContent content;
    content.km = QStringLiteral("中文Excel 2003");
    content.version = QStringLiteral("1.0");

    // The question text says what the question's movie asks, so the text box and the movie agree.
    const QString requirement = QStringLiteral("要求：直接在模拟窗口中操作。");
    const QString hint = QStringLiteral("提示：完成后不必保存工作簿。");
    const std::vector<ChapterText> texts = chapterTexts();
    int index = 0;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        const int cid = static_cast<int>(c) + 1;
        content.chapters.push_back({cid, QString::fromUtf8(texts[c].name)});
        for (int p = 1; p <= texts[c].questions; ++p, ++index) {
            SampleQuestion q;
            // Chapter and priority are padded to two digits: cid 3, p 40 gives "Q0340".
            q.qid = QStringLiteral("Q%1%2").arg(cid, 2, 10, QLatin1Char('0')).arg(p, 2, 10, QLatin1Char('0'));
            q.cid = cid;
            q.priority = p;
            q.swfFile = QStringLiteral("q\\") + q.qid + QStringLiteral(".swf");
            // index runs across all chapters, so kinds 0, 1, 2 repeat over the whole list instead
            // of restarting in each chapter.
            q.taskKind = index % 3;
            q.seed = cid * 1000 + p;
            const QString task = qv::swf::questionTask(
                qv::swf::QuestionMovieSpec{movieSize.width(), movieSize.height(), {}, q.taskKind, q.seed});
            // Three marker forms: Q0102 uses only "@JW", every third question has "@jw" then "@JW"
            // with the hint, the rest one "@jw".
            if (q.qid == QLatin1String("Q0102"))
                q.ask = task + QStringLiteral("@JW") + requirement; // upper-case marker only
            else if (index % 3 == 2)
                q.ask = task + QStringLiteral("@jw") + requirement + QStringLiteral("@JW") + hint;
            else
                q.ask = task + QStringLiteral("@jw") + requirement;
            // Pictures go to the third question of chapters 2, 4 and 6, to Q0305 and to Q0340, far
            // down chapter 3.
            if ((p == 3 && (cid == 2 || cid == 4 || cid == 6)) || q.qid == QLatin1String("Q0305") ||
                q.qid == QLatin1String("Q0340"))
                q.askPic = QStringLiteral("pic\\") + q.qid + QStringLiteral(".png");
            content.questions.push_back(q);
        }
    }

    // at throws for a cid outside 1 to 8.
    const auto countOf = [&](int cid) { return texts.at(cid - 1).questions; };

    // Room 1: every small chapter whole and the first ten of chapter 3, not in chapter order.
    QStringList ordered;
    // Collects 4+5+10+5+5+4+4+3 = 40 items in chapter order.
    for (int cid = 1; cid <= static_cast<int>(texts.size()); ++cid) {
        const int last = cid == 3 ? 10 : countOf(cid);
        for (int p = 1; p <= last; ++p)
            ordered << item(cid, p);
    }
    QStringList room1;
    // 7 and 40 share no factor, so stepping by 7 visits every item once: 0, 7, 14, ..., 35, 2 (42
    // mod 40), 9, ...
    for (int i = 0; i < ordered.size(); ++i)
        room1 << ordered.at((i * 7) % ordered.size());
    content.rooms.push_back({1, room1.join(QLatin1Char(','))});

    // Room 2: names question 3-20 twice.
    QStringList room2;
    for (int p = 11; p <= 49; ++p)
        room2 << item(3, p);
    // 39 items from 3-11 to 3-49; 3-20 already sits at position 9, and inserting it at 30 makes 40
    // items.
    room2.insert(30, item(3, 20));
    content.rooms.push_back({2, room2.join(QLatin1Char(','))});

    // Room 3: one item names no question.
    QStringList room3;
    // 3-50 to 3-52, then the other seven chapters from the last down, each in falling priority: 3
    // + 30 = 33 items.
    for (int p = 50; p <= countOf(3); ++p)
        room3 << item(3, p);
    for (int cid = static_cast<int>(texts.size()); cid >= 1; --cid) {
        if (cid == 3)
            continue;
        for (int p = countOf(cid); p >= 1; --p)
            room3 << item(cid, p);
    }
    // Tops up with 3-1 to 3-6 to reach 39.
    for (int p = 1; room3.size() < 39; ++p)
        room3 << item(3, p);
    // Chapter 9 does not exist; this brings the room to 40 items.
    room3.insert(20, QStringLiteral("9-99"));
    content.rooms.push_back({3, room3.join(QLatin1Char(','))});

    return content;
}

} // namespace qv::sample
