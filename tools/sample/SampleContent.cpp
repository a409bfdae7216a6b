#include "tools/sample/SampleContent.h"

#include <QStringList>
#include <algorithm>

namespace qv::sample {

namespace {

struct ChapterText {
    const char *name;
    QStringList tasks;
};

QStringList editingTasks() {
    const QStringList actions = {
        QStringLiteral("选中%1单元格区域，输入数字0后按Ctrl+Enter键一次填满。"),
        QStringLiteral("将%1单元格区域的内容复制到Sheet2的相同位置。"),
        QStringLiteral("清除%1单元格区域的内容，保留其格式。"),
        QStringLiteral("删除%1单元格区域所在的整行。"),
        QStringLiteral("在%1单元格区域的上方插入一个空行。"),
        QStringLiteral("使用填充柄将%1单元格区域填充为序列1、2、3……"),
        QStringLiteral("将%1单元格区域命名为“数据区”。"),
        QStringLiteral("将%1单元格区域中的“北京”全部替换为“上海”。"),
        QStringLiteral("为%1单元格区域左上角的单元格插入批注“请核对”。"),
        QStringLiteral("将%1单元格区域的内容移动到以F1开始的区域。"),
        QStringLiteral("复制%1单元格区域，并用选择性粘贴只粘贴数值到Sheet3。"),
        QStringLiteral("将%1单元格区域的数据转置粘贴到以H1开始的区域。"),
        QStringLiteral("为%1单元格区域设置数据有效性：只允许输入1到100的整数。"),
    };
    const QStringList ranges = {QStringLiteral("A1:A10"), QStringLiteral("B2:D6"), QStringLiteral("C3:C12"),
                                QStringLiteral("A5:E5")};
    QStringList tasks;
    for (const QString &range : ranges)
        for (const QString &action : actions)
            tasks << action.arg(range);
    return tasks;
}

std::vector<ChapterText> chapterTexts() {
    return {
        {"基本操作与界面",
         {QStringLiteral("启动中文Excel 2003，并新建一个空白工作簿。"),
          QStringLiteral("将“常用”工具栏和“格式”工具栏分两排显示。"),
          QStringLiteral("隐藏编辑栏，然后再将其显示出来。"),
          QStringLiteral("使用“帮助”菜单打开Microsoft Excel帮助。")}},
        {"工作簿的管理",
         {QStringLiteral("将当前工作簿以“成绩表.xls”为名保存到“我的文档”中。"),
          QStringLiteral("打开“我的文档”中的工作簿“销售统计.xls”。"),
          QStringLiteral("为当前工作簿设置打开权限密码“123”。"),
          QStringLiteral("在当前工作簿中插入一张新工作表，并将其重命名为“汇总”。"),
          QStringLiteral("将工作表Sheet3移动到Sheet1之前。")}},
        {"编辑工作表", editingTasks()},
        {"格式化工作表",
         {QStringLiteral("将A1:F1单元格区域合并及居中。"),
          QStringLiteral("将B2:B20单元格区域设置为货币格式，保留两位小数。"),
          QStringLiteral("为A1:F20单元格区域添加所有框线。"), QStringLiteral("将第1行的行高设置为25。"),
          QStringLiteral("对当前数据区域自动套用格式“古典2”。")}},
        {"公式与函数",
         {QStringLiteral("在F2单元格中用SUM函数计算B2:E2的和。"),
          QStringLiteral("在G2单元格中用AVERAGE函数计算B2:E2的平均值。"),
          QStringLiteral("在H2单元格中用IF函数判断：F2大于300显示“优秀”，否则显示“一般”。"),
          QStringLiteral("将F2单元格的公式复制到F3:F10。"),
          QStringLiteral("在B12单元格中用MAX函数求B2:B10中的最大值。")}},
        {"图表操作",
         {QStringLiteral("以A1:D5单元格区域的数据创建簇状柱形图。"),
          QStringLiteral("将当前图表的类型更改为折线图。"), QStringLiteral("为当前图表添加标题“月度销售”。"),
          QStringLiteral("删除当前图表的图例。")}},
        {"数据管理与分析",
         {QStringLiteral("按“总分”降序排列数据清单。"),
          QStringLiteral("对数据清单使用自动筛选，只显示“部门”为“销售部”的记录。"),
          QStringLiteral("按“部门”分类汇总“销售额”的和。"),
          QStringLiteral("以当前数据清单创建数据透视表，放在新工作表中。")}},
        {"打印与页面设置",
         {QStringLiteral("将页面方向设置为横向。"), QStringLiteral("将打印区域设置为A1:F20。"),
          QStringLiteral("设置页眉为“第一季度报表”，居中显示。")}},
    };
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

SampleContent SampleContent::make() {
    SampleContent content;
    content.km = QStringLiteral("中文Excel 2003");
    content.version = QStringLiteral("1.0");

    const QStringList requirements = {QStringLiteral("要求：使用菜单命令完成。"),
                                      QStringLiteral("要求：使用工具栏按钮完成。"),
                                      QStringLiteral("要求：使用快捷键或右键菜单完成。")};
    const QString hint = QStringLiteral("提示：完成后不必保存工作簿。");
    const std::vector<ChapterText> texts = chapterTexts();
    int index = 0;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        const int cid = static_cast<int>(c) + 1;
        content.chapters.push_back({cid, QString::fromUtf8(texts[c].name)});
        for (int p = 1; p <= texts[c].tasks.size(); ++p, ++index) {
            SampleQuestion q;
            q.qid = QStringLiteral("Q%1%2").arg(cid, 2, 10, QLatin1Char('0')).arg(p, 2, 10, QLatin1Char('0'));
            q.cid = cid;
            q.priority = p;
            q.swfFile = QStringLiteral("q\\") + q.qid + QStringLiteral(".swf");
            q.title = texts[c].tasks.at(p - 1);
            const QString requirement = requirements.at(index % requirements.size());
            if (q.qid == QLatin1String("Q0102"))
                q.ask = q.title + QStringLiteral("@JW") + requirement; // upper-case marker only
            else if (index % 3 == 2)
                q.ask = q.title + QStringLiteral("@jw") + requirement + QStringLiteral("@JW") + hint;
            else
                q.ask = q.title + QStringLiteral("@jw") + requirement;
            if ((p == 3 && (cid == 2 || cid == 4 || cid == 6)) || q.qid == QLatin1String("Q0305") ||
                q.qid == QLatin1String("Q0340"))
                q.askPic = QStringLiteral("pic\\") + q.qid + QStringLiteral(".png");
            q.taskKind = index % 3;
            q.seed = cid * 1000 + p;
            content.questions.push_back(q);
        }
    }

    const auto countOf = [&](int cid) { return static_cast<int>(texts.at(cid - 1).tasks.size()); };

    // Room 1: every small chapter whole and the first ten of chapter 3, not in chapter order.
    QStringList ordered;
    for (int cid = 1; cid <= static_cast<int>(texts.size()); ++cid) {
        const int last = cid == 3 ? 10 : countOf(cid);
        for (int p = 1; p <= last; ++p)
            ordered << item(cid, p);
    }
    QStringList room1;
    for (int i = 0; i < ordered.size(); ++i)
        room1 << ordered.at((i * 7) % ordered.size());
    content.rooms.push_back({1, room1.join(QLatin1Char(','))});

    // Room 2: names question 3-20 twice.
    QStringList room2;
    for (int p = 11; p <= 49; ++p)
        room2 << item(3, p);
    room2.insert(30, item(3, 20));
    content.rooms.push_back({2, room2.join(QLatin1Char(','))});

    // Room 3: one item names no question.
    QStringList room3;
    for (int p = 50; p <= countOf(3); ++p)
        room3 << item(3, p);
    for (int cid = static_cast<int>(texts.size()); cid >= 1; --cid) {
        if (cid == 3)
            continue;
        for (int p = countOf(cid); p >= 1; --p)
            room3 << item(cid, p);
    }
    for (int p = 1; room3.size() < 39; ++p)
        room3 << item(3, p);
    room3.insert(20, QStringLiteral("9-99"));
    content.rooms.push_back({3, room3.join(QLatin1Char(','))});

    return content;
}

} // namespace qv::sample
