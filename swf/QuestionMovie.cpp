/*
 * Builds a single-frame Flash movie that imitates a desktop application and sets one task: select
 * a spreadsheet cell, choose a menu command, or type a value into a form field. QuestionBuilder
 * first picks the target from the seed, then draws the window chrome, the widgets for that kind of
 * task and the overlays. Last, it assembles one frame script that holds all runtime logic as
 * ActionScript bytecode, produced through the small Emit combinators at the top. The drawing steps
 * record geometry in members (grid origin, menu positions, OK button centre) that build() and
 * script() read later, so the call order in build() matters. At runtime the host drives the movie
 * through the external OperationType callback, and the movie reports success with the fscommand
 * "completed".
 */
#include "swf/MovieBuilders.h"
#include "swf/MovieKit.h"

#include <algorithm>
#include <cmath>

namespace qv::swf {

namespace {

using Emit = Actions::Emit;

// Expression emitters: lit and var each append code that pushes one value for the operators below
// to consume.
Emit lit(const Value &v) {
    return Actions::lit(v);
}
Emit var(const QString &name) {
    return Actions::var(name);
}
// Evaluates a, then b, so both sit on the stack, then applies the two-operand opcode; the left
// operand is therefore a, so binary(lit(3), var("demoT"), Op::Less2) yields 3 < demoT.
Emit binary(Emit a, Emit b, quint8 code) {
    return [a, b, code](Actions &x) {
        a(x);
        b(x);
        x.op(code);
    };
}
Emit equals(Emit a, Emit b) {
    return binary(std::move(a), std::move(b), Op::Equals2);
}
Emit plus(Emit a, Emit b) {
    return binary(std::move(a), std::move(b), Op::Add2);
}
Emit notOf(Emit a) {
    return [a](Actions &x) {
        a(x);
        x.op(Op::Not);
    };
}
// Short-circuit AND: b is evaluated only when a is true, otherwise false is pushed instead, so
// either branch leaves exactly one value for the caller.
Emit both(Emit a, Emit b) {
    return [a, b](Actions &x) {
        x.ifElse(
            a, [b](Actions &y) { b(y); }, [](Actions &y) { y.push(false); });
    };
}
// Runs the emitters in order; the vector is copied into the closure, so callers may pass a
// temporary list.
Emit seq(std::vector<Emit> steps) {
    return [steps](Actions &x) {
        for (const Emit &s : steps)
            s(x);
    };
}
Emit setMember(const QString &object, const QString &member, Emit value) {
    return [object, member, value](Actions &x) { x.setMember(object, member, value); };
}
Emit setVar(const QString &name, Emit value) {
    return [name, value](Actions &x) { x.set(name, value); };
}
// Calls a function as a statement: the Pop discards its return value, which keeps the stack
// balanced inside seq lists and if branches.
Emit callStatement(const QString &function, std::vector<Emit> args = {}) {
    return [function, args](Actions &x) { x.call(function, args).op(Op::Pop); };
}
Emit show(const QString &clip, bool visible) {
    return setMember(clip, QStringLiteral("_visible"), lit(visible));
}
// Targets the text field named status that frame() places in the status bar.
Emit status(const QString &text) {
    return setMember(QStringLiteral("status"), QStringLiteral("text"), lit(text));
}
// Assembles an emitter into a standalone Actions block, used as the body of the functions defined
// below.
Actions body(const Emit &e) {
    Actions a;
    e(a);
    return a;
}
// name = function(params) { code }
Emit defineFunction(const QString &name, const QStringList &params, Emit code) {
    // Pushes the name, then the anonymous function object, and SetVariable pops both, assigning
    // the function to a variable in the current scope; this is how every handler the buttons call
    // (menuClick, cellClick, submit and so on) comes to exist on the root.
    return [name, params, code](Actions &x) {
        x.push(name);
        x.function(QString(), params, body(code));
        x.op(Op::SetVariable);
    };
}

// Stage coordinates in pixels.
struct Point {
    double x, y;
};

// Menu titles; index m matches menuItems()[m] and the clip name drop<m>. Each ends in a
// three-character accelerator such as (F), which chooseTask() chops off for the task text.
const QStringList MenuTitles{QStringLiteral("文件(F)"), QStringLiteral("编辑(E)"), QStringLiteral("视图(V)"),
                             QStringLiteral("插入(I)"), QStringLiteral("格式(O)"), QStringLiteral("工具(T)"),
                             QStringLiteral("数据(D)"), QStringLiteral("窗口(W)"), QStringLiteral("帮助(H)")};

// Nine item lists, one per entry of MenuTitles; their lengths (five to nine) set each dropdown's
// height and bound the target item index.
const std::vector<QStringList> &menuItems() {
    static const std::vector<QStringList> items{
        {"新建...", "打开...", "关闭", "保存", "另存为...", "页面设置...", "打印预览", "打印...", "退出"},
        {"撤消", "剪切", "复制", "粘贴", "选择性粘贴...", "清除", "删除...", "查找...", "替换..."},
        {"普通", "分页预览", "工具栏", "编辑栏", "状态栏", "全屏显示", "显示比例..."},
        {"单元格...", "行", "列", "工作表", "图表...", "函数...", "名称", "批注", "图片"},
        {"单元格...", "行", "列", "工作表", "自动套用格式...", "条件格式...", "样式..."},
        {"拼写检查...", "共享工作簿...", "保护", "宏", "加载宏...", "自定义...", "选项..."},
        {"排序...", "筛选", "记录单...", "分类汇总...", "有效性...", "分列...", "数据透视表..."},
        {"新建窗口", "重排窗口...", "隐藏", "取消隐藏...", "拆分", "冻结窗格"},
        {"帮助主题", "显示助手", "这是什么?", "检测并修复...", "关于电子表格"},
    };
    return items;
}

// One form row: its label and three candidate values, one of which chooseTask() asks the user to
// type.
struct FormField {
    QString label;
    QStringList answers;
};
// Rows in display order; row i becomes the editable text field f<i>.
const std::vector<FormField> &formFields() {
    static const std::vector<FormField> fields{
        {QStringLiteral("姓名"), {"Wang Fang", "Li Ming", "Zhao Lei"}},
        {QStringLiteral("部门"), {"Sales", "Finance", "Research"}},
        {QStringLiteral("电话"), {"010-62851473", "021-58763310", "0755-26614028"}},
        {QStringLiteral("邮编"), {"100083", "200120", "518057"}},
        {QStringLiteral("电子邮件"), {"wangfang@example.com", "liming@example.cn", "zhaolei@example.org"}},
    };
    return fields;
}

// Column names by index; its 16 letters cap the grid width and are also stored in the movie as
// letters, so selectCell can name a column with charAt.
const QString ColumnLetters = QStringLiteral("ABCDEFGHIJKLMNOP");

// Builds one question movie from a spec; meant for a single build() or chooseTask() call, since
// the drawing methods append to the movie and to m_menuX.
class QuestionBuilder {
public:
    // Width and height are raised to at least 400 by 300, and the seed is made non-negative,
    // before any geometry uses them. m_movie and m_kit are built from m_w, m_h and m_movie, which
    // works only because those members are declared before them.
    explicit QuestionBuilder(const QuestionMovieSpec &spec)
        : m_spec(spec), m_w(std::max(spec.width, 400)), m_h(std::max(spec.height, 300)), m_movie(m_w, m_h),
          m_kit(m_movie), m_seed(std::abs(spec.seed)) {}

    QByteArray build();
    // Picks the target from the seed and returns the task the movie's strip shows.
    QString chooseTask();

private:
    void frame();
    void menuBar();
    void grid(bool clickable);
    void dropDowns();
    void form();
    void overlays(double markX, double markY, double markW, double markH);
    void script();
    Emit demoStep() const;

    // A reference, so the spec must outlive the builder; the two free functions at the end use the
    // builder only within one expression.
    const QuestionMovieSpec &m_spec;
    int m_w, m_h;
    Movie m_movie;
    MovieKit m_kit;
    int m_seed;

    // Work area between the toolbar and the task strip.
    double m_top = 86, m_bottom = 0;
    // Grid geometry.
    double m_gx = 0, m_gy = 0, m_cw = 80, m_ch = 22;
    // Filled by grid(); the script and the answer mark read them.
    int m_cols = 0, m_rows = 0;
    // Left edge of each menu title, filled by menuBar(); dropDowns() and build() index it, so
    // menuBar() must run before them.
    std::vector<double> m_menuX;
    // Width of one title slot: titles sit at x = 4 + m * 66.
    double m_menuW = 66;

    // m_task is the text shown in the task strip; m_answer is the cell name or the text to type,
    // and is left empty for menu tasks.
    QString m_task, m_answer;
    // Where the demo pointer starts and ends; build() sets it to m_w - 90, m_h - 100.
    Point m_rest{0, 0};
    // Demonstration: the pointer's stops and what happens on arrival.
    std::vector<Point> m_stops;
    // m_arrivals[i] runs when the pointer reaches m_stops[i]; m_resetView restores the start state
    // when the demo stops; m_showAnswer adds the kind-specific part of the answer display. All
    // four must be set before script(), which copies them into the bytecode.
    std::vector<Emit> m_arrivals;
    Emit m_resetView;
    Emit m_showAnswer;

    // Target indices chosen by chooseTask(); only those of the current kind are meaningful.
    int m_targetCol = 0, m_targetRow = 0, m_targetMenu = 0, m_targetItem = 0, m_targetField = 0;
    // Centre of the OK button, recorded by form() and used as the second demo stop for form tasks.
    Point m_okCenter{0, 0};
};

// Draws the window chrome and places the named text fields task and status. It sets m_bottom, on
// which grid(), form() and the mark geometry depend, so it must run before them; it also places
// m_task, so chooseTask() must run earlier still.
void QuestionBuilder::frame() {
    Shape s;
    s.rect(0, 0, m_w, m_h, Fill::solid(rgb(0xffffff)));
    s.rect(0, 0, m_w, 28, Fill::vertical(0, 0, m_w, 28, rgb(0x3b78c8), rgb(0x2456a0)));
    s.roundRect(8, 6, 16, 16, 3, Fill::vertical(8, 6, 16, 16, rgb(0x5cc46a), rgb(0x1f8a3a)),
                Line{1, rgb(0x14602a)});
    s.rect(12, 10, 8, 1.5, Fill::solid(rgb(0xffffff)));
    s.rect(12, 13.5, 8, 1.5, Fill::solid(rgb(0xffffff)));
    s.rect(12, 17, 8, 1.5, Fill::solid(rgb(0xffffff)));
    // The three window buttons start 84 px from the right edge, 26 px apart. The third gets the
    // red colours, and the white strokes after the loop draw a bar, a box and a cross on them.
    const double bx = m_w - 84;
    for (int i = 0; i < 3; ++i) {
        const Rgba top = i == 2 ? rgb(0xe06a5a) : rgb(0x5b8fd6),
                   bottom = i == 2 ? rgb(0xc0392b) : rgb(0x3567b0);
        s.roundRect(bx + i * 26, 5, 22, 18, 3, Fill::vertical(bx + i * 26, 5, 22, 18, top, bottom),
                    Line{1, rgb(0x1d3f73)});
    }
    s.rect(bx + 6, 16, 10, 2, Fill::solid(rgb(0xffffff)));
    s.rect(bx + 32, 9, 10, 9, Fill::solid(rgb(0xffffff, 0)), Line{1.5, rgb(0xffffff)});
    s.stroke({{bx + 58, 9}, {bx + 66, 18}}, Line{1.6, rgb(0xffffff)});
    s.stroke({{bx + 66, 9}, {bx + 58, 18}}, Line{1.6, rgb(0xffffff)});
    // menu bar and toolbar
    s.rect(0, 28, m_w, 24, Fill::solid(rgb(0xf3f3f0)));
    s.rect(0, 52, m_w, 34, Fill::vertical(0, 52, m_w, 34, rgb(0xfbfbf8), rgb(0xe3e3dc)));
    s.rect(0, 85, m_w, 1, Fill::solid(rgb(0xb9b9b0)));
    // Toolbar icon colours in order; a 0 entry draws a separator and advances 8 px instead of the
    // 26 px an icon takes.
    const quint32 icons[] = {0xf0f0f0, 0xf4d35e, 0x5b8fd6, 0,        0x9bbfe8, 0xe8e8e8,
                             0,        0xd45d5d, 0x6ab06a, 0x5b8fd6, 0,        0x333333,
                             0x777777, 0x9a6fc4, 0,        0xf0a830, 0x4fa3a5};
    double ix = 8;
    for (quint32 c : icons) {
        if (c == 0) {
            s.rect(ix + 2, 57, 1, 24, Fill::solid(rgb(0xc4c4bc)));
            ix += 8;
            continue;
        }
        s.roundRect(ix, 59, 20, 20, 3, Fill::vertical(ix, 59, 20, 20, rgb(0xffffff), rgb(c)),
                    Line{1, rgb(0x9a9a92)});
        ix += 26;
    }
    // task strip and status bar
    m_bottom = m_h - 62;
    // The task strip is 38 px tall from m_bottom = m_h - 62, leaving the 24 px status bar below
    // it; for a height of 600 the strip spans y 538 to 576.
    s.rect(0, m_bottom, m_w, 38, Fill::vertical(0, m_bottom, m_w, 38, rgb(0xfff8dc), rgb(0xfcefc0)));
    s.rect(0, m_bottom, m_w, 1, Fill::solid(rgb(0xd8c27a)));
    s.roundRect(10, m_bottom + 8, 44, 22, 4, Fill::solid(rgb(0xe07b12)));
    s.rect(0, m_h - 24, m_w, 24, Fill::vertical(0, m_h - 24, m_w, 24, rgb(0xeeeeea), rgb(0xdcdcd4)));
    s.rect(0, m_h - 24, m_w, 1, Fill::solid(rgb(0xb9b9b0)));
    m_kit.placeShape(s);

    // An empty title falls back to Book1; form tasks (kind 2) show a different application name in
    // the caption.
    const QString caption = m_spec.title.isEmpty() ? QStringLiteral("Book1") : m_spec.title;
    const QString app = m_spec.taskKind == 2 ? QStringLiteral("信息登记") : QStringLiteral("电子表格");
    m_kit.placeText(30, 4, m_w - 130, 22,
                    m_kit.label(caption + QStringLiteral(" - ") + app, 14, rgb(0xffffff)));
    m_kit.placeText(10, m_bottom + 9, 44, 22, m_kit.label(QStringLiteral("题目"), 13, rgb(0xffffff), 2));
    TextOptions task = m_kit.label(m_task, 15, rgb(0x3d2e05));
    m_kit.placeText(62, m_bottom + 7, m_w - 72, 26, task, QStringLiteral("task"));
    // Starts with the ready text; the status() emitters in the script rewrite it at runtime.
    m_kit.placeText(8, m_h - 22, m_w - 16, 20, m_kit.label(QStringLiteral("就绪"), 12, rgb(0x333333)),
                    QStringLiteral("status"));
}

// Places one button per menu title. Only for menu tasks (taskKind 1) does a button get an action,
// which calls menuClick(m) on release; for other kinds the titles highlight but do nothing.
void QuestionBuilder::menuBar() {
    const bool active = m_spec.taskKind == 1;
    for (int m = 0; m < MenuTitles.size(); ++m) {
        const double x = 4 + m * m_menuW;
        m_menuX.push_back(x);
        Shape over, down, hit;
        over.rect(x, 30, m_menuW - 2, 20, Fill::solid(rgb(0xc1d2ee)), Line{1, rgb(0x316ac5)});
        down.rect(x, 30, m_menuW - 2, 20, Fill::solid(rgb(0x98b5e2)), Line{1, rgb(0x316ac5)});
        hit.rect(x, 30, m_menuW - 2, 20, Fill::solid(rgb(0xffffff, 0)));
        const quint16 textId =
            m_kit.defineText(x, 31, m_menuW - 2, 20, m_kit.label(MenuTitles[m], 13, rgb(0x111111), 2));
        // Transparent hit shape, over and down highlights, and the title text, which the Visible
        // record shows.
        std::vector<ButtonRecord> records{{ButtonState::HitTest, m_kit.defineShape(hit), 1, {}},
                                          {ButtonState::Over, m_kit.defineShape(over), 2, {}},
                                          {ButtonState::Down, m_kit.defineShape(down), 3, {}},
                                          {ButtonState::Visible, textId, 4, {}}};
        std::vector<ButtonAction> actions;
        if (active) {
            Actions a;
            a.call(QStringLiteral("menuClick"), {lit(m)}).op(Op::Pop);
            actions.push_back(ButtonAction{ButtonCondition::OverDownToOverUp, 0, a.assemble(false)});
        }
        m_kit.place(m_kit.defineButton(records, actions));
    }
}

// Draws the formula bar, the cell grid, a sample table and the movable selection frame, and stores
// the geometry in m_gx, m_gy, m_cw, m_ch, m_cols and m_rows. chooseTask() repeats the same
// formulas, so the two must stay in step.
void QuestionBuilder::grid(bool clickable) {
    // Formula bar with the name box.
    Shape bar;
    bar.rect(0, m_top, m_w, 28, Fill::solid(rgb(0xf7f7f4)));
    bar.rect(6, m_top + 4, 86, 20, Fill::solid(rgb(0xffffff)), Line{1, rgb(0x9a9a92)});
    bar.rect(128, m_top + 4, m_w - 134, 20, Fill::solid(rgb(0xffffff)), Line{1, rgb(0x9a9a92)});
    m_kit.placeShape(bar);
    // nameBox is rewritten by selectCell to name the selected cell.
    m_kit.placeText(8, m_top + 5, 82, 18, m_kit.label(QStringLiteral("A1"), 13, rgb(0x000000)),
                    QStringLiteral("nameBox"));
    m_kit.placeText(98, m_top + 5, 28, 18, m_kit.label(QStringLiteral("fx"), 13, rgb(0x335599), 2));

    const double headerH = 22, headerW = 40;
    m_cw = m_w >= 1000 ? 94 : 80;
    // For an 800 px wide movie m_cw is 80 and m_cols = min(int(760 / 80), 16) = 9; with a height
    // of 600, m_gy = 86 + 28 + 22 = 136 and m_rows = int((538 - 136) / 22) = 18.
    m_cols = std::min<int>(static_cast<int>((m_w - headerW) / m_cw), ColumnLetters.size());
    const double top = m_top + 28;
    m_gx = headerW;
    m_gy = top + headerH;
    // At least one row, even when the work area is shorter than a row.
    m_rows = std::max(1, static_cast<int>((m_bottom - m_gy) / m_ch));

    Shape g;
    g.rect(0, top, m_w, headerH, Fill::vertical(0, top, m_w, headerH, rgb(0xf6f6f2), rgb(0xe2e2da)));
    g.rect(0, top, headerW, m_bottom - top,
           Fill::vertical(0, top, headerW, m_bottom - top, rgb(0xefefea), rgb(0xe6e6de)));
    for (int c = 0; c <= m_cols; ++c)
        g.rect(m_gx + c * m_cw, top, 1, m_bottom - top, Fill::solid(rgb(c == 0 ? 0x9a9a92 : 0xd0d7e0)));
    for (int r = 0; r <= m_rows; ++r)
        g.rect(0, m_gy + r * m_ch, m_w, 1, Fill::solid(rgb(r == 0 ? 0x9a9a92 : 0xd0d7e0)));
    m_kit.placeShape(g);
    for (int c = 0; c < m_cols; ++c)
        m_kit.placeText(m_gx + c * m_cw, top + 2, m_cw, 18,
                        m_kit.label(ColumnLetters.mid(c, 1), 12, rgb(0x333333), 2));
    for (int r = 0; r < m_rows; ++r)
        m_kit.placeText(0, m_gy + r * m_ch + 2, headerW, 18,
                        m_kit.label(QString::number(r + 1), 12, rgb(0x333333), 2));

    // A small table so the sheet looks in use.
    const QStringList header{QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("一月"),
                             QStringLiteral("二月"), QStringLiteral("三月"), QStringLiteral("合计")};
    const QStringList names{QStringLiteral("王芳"), QStringLiteral("李明"), QStringLiteral("赵磊"),
                            QStringLiteral("陈静"), QStringLiteral("刘洋"), QStringLiteral("周婷")};
    const QStringList depts{QStringLiteral("销售部"), QStringLiteral("财务部"), QStringLiteral("研发部")};
    // The table is clipped to the visible grid: at most six columns and seven rows, a header plus
    // six names.
    const int tableCols = std::min<int>(static_cast<int>(header.size()), m_cols);
    const int tableRows = std::min<int>(static_cast<int>(names.size()) + 1, m_rows);
    for (int r = 0; r < tableRows; ++r) {
        int sum = 0;
        for (int c = 0; c < tableCols; ++c) {
            QString text;
            int align = 0;
            if (r == 0) {
                text = header[c];
                align = 2;
            } else if (c == 0) {
                text = names[r - 1];
            } else if (c == 1) {
                // Departments rotate with the row and the seed.
                text = depts[(r + m_seed) % depts.size()];
            } else if (c < 5) {
                // Monthly figures fall in 1200..1999; for r = 1, c = 2, seed 0 the value is 1200 +
                // 219 % 800 = 1419. The last column shows the sum of columns 2 to 4 of the same
                // row, which is why sum restarts per row.
                const int v = 1200 + ((r * 37 + c * 91 + m_seed * 13) % 800);
                sum += v;
                text = QString::number(v);
                align = 1;
            } else {
                text = QString::number(sum);
                align = 1;
            }
            TextOptions o = m_kit.label(text, 12, r == 0 ? rgb(0x1f3f6f) : rgb(0x111111), align);
            o.rightMargin = 4;
            o.leftMargin = 4;
            m_kit.placeText(m_gx + c * m_cw + 1, m_gy + r * m_ch + 2, m_cw - 2, 19, o);
        }
    }

    // Selection frame on A1.
    Shape sel;
    // The frame and its fill handle are drawn at the sprite's origin, so moving the sel clip's _x
    // and _y to a cell's top-left corner frames that cell; it starts on A1 at m_gx, m_gy.
    sel.rect(0, 0, m_cw + 1, m_ch + 1, Fill::solid(rgb(0xffffff, 0)), Line{2.5, rgb(0x1b1b1b)});
    sel.rect(m_cw - 2, m_ch - 2, 5, 5, Fill::solid(rgb(0x1b1b1b)));
    Timeline selTimeline;
    Placement p;
    p.characterId = m_kit.defineShape(sel);
    selTimeline.place(p);
    selTimeline.showFrame();
    m_kit.place(m_kit.defineSprite(selTimeline), QStringLiteral("sel"), m_gx, m_gy);

    // For cell tasks one transparent button covers every cell, and cellClick works out the cell
    // from the mouse position. It fires on press, unlike the menu buttons, which fire on release.
    if (clickable) {
        Shape hit;
        hit.rect(m_gx, m_gy, m_cols * m_cw, m_rows * m_ch, Fill::solid(rgb(0xffffff, 0)));
        Actions a;
        a.call(QStringLiteral("cellClick")).op(Op::Pop);
        const quint16 id =
            m_kit.defineButton({{ButtonState::HitTest, m_kit.defineShape(hit), 1, {}}},
                               {ButtonAction{ButtonCondition::OverUpToOverDown, 0, a.assemble(false)}});
        m_kit.place(id, QStringLiteral("cells"));
    }
}

// Builds one dropdown clip per menu, named drop<m> and placed at the title's x just under the menu
// bar at y 51; the script hides them all at load through closeMenus. build() repeats this item
// layout when it places the answer mark.
void QuestionBuilder::dropDowns() {
    const auto &items = menuItems();
    const double itemH = 24, dropW = 168;
    for (int m = 0; m < MenuTitles.size(); ++m) {
        const QStringList &list = items[size_t(m)];
        // Panel height fits the items plus 4 px padding top and bottom; nine items give 9 * 24 + 8
        // = 224.
        const double h = list.size() * itemH + 8;
        Shape panel;
        // A translucent black copy offset by 3 px forms the drop shadow; the panel and its icon
        // column are drawn over it.
        panel.rect(3, 3, dropW, h, Fill::solid(rgb(0x000000, 50)));
        panel.rect(0, 0, dropW, h, Fill::solid(rgb(0xfbfbf9)), Line{1, rgb(0x8a8a84)});
        panel.rect(1, 1, 24, h - 2, Fill::solid(rgb(0xe9ecf2)));
        Timeline t;
        quint16 depth = 1;
        Placement p;
        // Depths count up from 1 inside the clip, so each item button gets its own depth above the
        // panel.
        p.depth = depth++;
        p.characterId = m_kit.defineShape(panel);
        t.place(p);
        for (int k = 0; k < list.size(); ++k) {
            const double y = 4 + k * itemH;
            Shape hit, over;
            hit.rect(2, y, dropW - 4, itemH, Fill::solid(rgb(0xffffff, 0)));
            over.rect(2, y, dropW - 4, itemH, Fill::solid(rgb(0xc1d2ee)), Line{1, rgb(0x316ac5)});
            const quint16 textId =
                m_kit.defineText(32, y + 3, dropW - 40, 20, m_kit.label(list[k], 13, rgb(0x111111)));
            // Item buttons live in the menu's clip; the handlers live on the movie's own root, its parent.
            Actions a;
            // Stack for CallMethod, bottom to top: k, m, the argument count 2, the target object,
            // the method name. Arguments are popped from just below the count, so m becomes the
            // first argument and k the second, matching itemClick(m, k).
            a.push({k, m, 2})
                .get(QStringLiteral("_parent"))
                .push(QStringLiteral("itemClick"))
                .op(Op::CallMethod);
            a.op(Op::Pop);
            const quint16 id =
                m_kit.defineButton({{ButtonState::HitTest, m_kit.defineShape(hit), 1, {}},
                                    {ButtonState::Over | ButtonState::Down, m_kit.defineShape(over), 2, {}},
                                    {ButtonState::Visible, textId, 3, {}}},
                                   {ButtonAction{ButtonCondition::OverDownToOverUp, 0, a.assemble(false)}});
            Placement bp;
            bp.depth = depth++;
            bp.characterId = id;
            t.place(bp);
        }
        t.showFrame();
        m_kit.place(m_kit.defineSprite(t), QStringLiteral("drop%1").arg(m), m_menuX[size_t(m)], 51);
    }
}

// Draws the registration dialog with one editable field per form row, named f0 to f4, and OK and
// Cancel buttons that call submit and clearForm. build() recomputes fw, fh, fx and fy with the
// same formulas to place the answer mark, so a change here must be made there as well.
void QuestionBuilder::form() {
    const auto &fields = formFields();
    const double fw = std::min(520.0, m_w - 80.0), rowH = 44;
    // 56 px for the title bar and top padding, 44 px per row and 64 px for the buttons: five rows
    // give 340.
    const double fh = 56 + fields.size() * rowH + 64;
    // Centred horizontally, and vertically in the work area when there is room, but never closer
    // than 16 px to m_top. For 800 by 600: fw = 520, fx = 140 and fy = 86 + max(16, (452 - 340) /
    // 2) = 142.
    const double fx = (m_w - fw) / 2, fy = m_top + std::max(16.0, (m_bottom - m_top - fh) / 2);
    Shape s;
    s.rect(0, m_top, m_w, m_bottom - m_top,
           Fill::vertical(0, m_top, m_w, m_bottom - m_top, rgb(0x6d8fb8), rgb(0x3e5f8a)));
    s.rect(fx + 4, fy + 5, fw, fh, Fill::solid(rgb(0x000000, 60)));
    s.rect(fx, fy, fw, fh, Fill::solid(rgb(0xf4f3ee)), Line{1, rgb(0x2456a0)});
    s.rect(fx, fy, fw, 28, Fill::vertical(fx, fy, fw, 28, rgb(0x3b78c8), rgb(0x2456a0)));
    s.rect(fx + 16, fy + 44, fw - 32, fields.size() * rowH + 8, Fill::solid(rgb(0xffffff, 0)),
           Line{1, rgb(0xc9c6b8)});
    m_kit.placeShape(s);
    m_kit.placeText(fx + 10, fy + 4, fw - 20, 22,
                    m_kit.label(QStringLiteral("员工信息登记"), 14, rgb(0xffffff)));
    const double labelW = 100, inputX = fx + 32 + labelW, inputW = fw - 64 - labelW;
    for (size_t i = 0; i < fields.size(); ++i) {
        const double y = fy + 56 + i * rowH;
        m_kit.placeText(fx + 32, y + 4, labelW, 24,
                        m_kit.label(fields[i].label + QStringLiteral("："), 14, rgb(0x222222)));
        TextOptions input = m_kit.label(QString(), 14, rgb(0x000000));
        // An editable, bordered input of up to 40 characters; submit and clearForm reach it by the
        // name f<i>.
        input.readOnly = false;
        input.selectable = true;
        input.border = true;
        input.maxLength = 40;
        input.leftMargin = 3;
        m_kit.placeText(inputX, y, inputW, 26, input, QStringLiteral("f%1").arg(i));
    }
    const double by = fy + fh - 50, bw = 96, bh = 30;
    MovieKit::ButtonLook l;
    l.top = rgb(0xfdfdfb);
    l.bottom = rgb(0xdedbd0);
    l.overTop = rgb(0xfffbe8);
    l.overBottom = rgb(0xf0dca0);
    l.border = rgb(0x6f6c60);
    l.text = rgb(0x111111);
    l.radius = 3;
    l.textSize = 14;
    Actions submit;
    submit.call(QStringLiteral("submit")).op(Op::Pop);
    Actions cancel;
    cancel.call(QStringLiteral("clearForm")).op(Op::Pop);
    // OK sits left of Cancel: their right edges lie 40 + bw and 28 px inside the dialog's right
    // side.
    const double okX = fx + fw - 2 * bw - 40;
    m_kit.place(m_kit.defineLabelButton(okX, by, bw, bh, QStringLiteral("确定"), l, submit.assemble(false)));
    m_kit.place(m_kit.defineLabelButton(fx + fw - bw - 28, by, bw, bh, QStringLiteral("取消"), l,
                                        cancel.assemble(false)));
    m_okCenter = {okX + bw / 2, by + bh / 2};
}

// Adds the answerMark rectangle at the given position and size, and the pointer arrow at m_rest.
// The frame script hides both at load; showAnswer, the demo, stopDemo and complete toggle them
// later.
void QuestionBuilder::overlays(double markX, double markY, double markW, double markH) {
    Shape mark;
    mark.rect(0, 0, markW, markH, Fill::solid(rgb(0xff3b30, 50)), Line{2.5, rgb(0xe0201a)});
    Timeline markTimeline;
    Placement p;
    p.characterId = m_kit.defineShape(mark);
    markTimeline.place(p);
    markTimeline.showFrame();
    m_kit.place(m_kit.defineSprite(markTimeline), QStringLiteral("answerMark"), markX, markY);

    Shape arrow;
    arrow.polygon({{0, 0}, {0, 19}, {4.5, 14.5}, {8, 22}, {11, 20.6}, {7.6, 13.4}, {13.5, 13.4}},
                  Fill::solid(rgb(0xffffff)), Line{1.2, rgb(0x000000)});
    Timeline pointer;
    Placement ap;
    ap.characterId = m_kit.defineShape(arrow);
    pointer.place(ap);
    pointer.showFrame();
    m_kit.place(m_kit.defineSprite(pointer), QStringLiteral("pointer"), m_rest.x, m_rest.y);
}

// One tick of the demonstration: the pointer glides between stops (24 frames each, with a pause on arrival),
// and each arrival plays its part of the task.
Emit QuestionBuilder::demoStep() const {
    // Timing for a task with two stops: the first glide runs over demoT 1..24 with its arrival at
    // 24, the pause lasts to 36, the second glide runs 37..60 with its arrival at 60, the return
    // runs 73..96, and stopDemo fires once demoT passes 108.
    const int glide = 24, pause = 12;
    std::vector<Emit> steps;
    // demoT is advanced first, so the first tick after startDemo sees 1 and the pointer has
    // already moved one step from m_rest.
    steps.push_back(setVar(QStringLiteral("demoT"), plus(var(QStringLiteral("demoT")), lit(1))));
    // The path starts and ends at m_rest; the return leg gets no arrival because m_arrivals pairs
    // only with the stops.
    std::vector<Point> path{m_rest};
    path.insert(path.end(), m_stops.begin(), m_stops.end());
    path.push_back(m_rest);
    int t = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const Point a = path[i - 1], b = path[i];
        const int t0 = t, t1 = t + glide;
        // Emits from + (to - from) / glide * (demoT - t0); Subtract yields demoT - t0 because t0
        // is pushed last. At demoT = t1 the result is exactly to.
        auto coord = [t0, glide](double from, double to) {
            return [t0, glide, from, to](Actions &x) {
                x.push(from).push((to - from) / glide);
                x.get(QStringLiteral("demoT")).push(t0).op(Op::Subtract).op(Op::Multiply).op(Op::Add2);
            };
        };
        // True while t0 < demoT <= t1; the upper bound is written as not (t1 < demoT), so the last
        // tick of the glide, which lands on b, is still included.
        const Emit inSegment = both(binary(lit(t0), var(QStringLiteral("demoT")), Op::Less2),
                                    notOf(binary(lit(t1), var(QStringLiteral("demoT")), Op::Less2)));
        steps.push_back([inSegment, a, b, coord](Actions &x) {
            x.ifElse(inSegment, [a, b, coord](Actions &y) {
                y.setMember(QStringLiteral("pointer"), QStringLiteral("_x"), coord(a.x, b.x));
                y.setMember(QStringLiteral("pointer"), QStringLiteral("_y"), coord(a.y, b.y));
            });
        });
        t = t1;
        // i - 1 is the stop just reached; an index past the arrivals means the return leg.
        if (i - 1 < m_arrivals.size()) {
            const Emit arrival = m_arrivals[i - 1];
            steps.push_back([arrival, t](Actions &x) {
                // The arrival runs on exactly one tick, the one on which the glide ends.
                x.ifElse(equals(var(QStringLiteral("demoT")), lit(t)), arrival);
            });
        }
        t += pause;
    }
    // Past the end of the final pause the demo stops itself, which also runs m_resetView.
    steps.push_back([t](Actions &x) {
        x.ifElse(binary(lit(t), var(QStringLiteral("demoT")), Op::Less2),
                 [](Actions &y) { y.call(QStringLiteral("stopDemo")).op(Op::Pop); });
    });
    return seq(steps);
}

// Assembles the single frame script: initial state, completion and hint logic, the handlers for
// this kind of task, the demo functions and the OperationType callback the host calls. Every
// variable and function lives on the root, where the button actions and the dropdown items reach
// them.
void QuestionBuilder::script() {
    std::vector<Emit> s;
    // me keeps a reference to the root, so handlers can read its mouse position and look up drop
    // clips by name.
    s.push_back(setVar(QStringLiteral("me"), var(QStringLiteral("this"))));
    s.push_back(setVar(QStringLiteral("done"), lit(false)));
    s.push_back(setVar(QStringLiteral("exam"), lit(false)));
    s.push_back(setVar(QStringLiteral("demoT"), lit(0)));
    s.push_back(setVar(QStringLiteral("openMenu"), lit(-1)));
    s.push_back(show(QStringLiteral("answerMark"), false));
    s.push_back(show(QStringLiteral("pointer"), false));

    // The done flag lets the body run once, so the host gets the completed fscommand at most once
    // per load, even if the right action is repeated; in exam mode the success text is not shown.
    s.push_back(defineFunction(QStringLiteral("complete"), {}, [](Actions &x) {
        x.ifElse(notOf(var(QStringLiteral("done"))),
                 seq({
                     setVar(QStringLiteral("done"), lit(true)),
                     show(QStringLiteral("answerMark"), false),
                     [](Actions &y) { y.fscommand(QStringLiteral("completed"), QString()); },
                     [](Actions &y) {
                         y.ifElse(notOf(var(QStringLiteral("exam"))),
                                  status(QStringLiteral("操作正确，本题已完成。")));
                     },
                 }));
    }));
    const QString wrongHint = QStringLiteral("操作与题目要求不符，请再试一次。");
    // A wrong answer shows a hint only outside exam mode and before the task is done; a wrong
    // click after completion leaves the status unchanged.
    Emit hintWrong = [wrongHint](Actions &x) {
        x.ifElse(both(notOf(var(QStringLiteral("exam"))), notOf(var(QStringLiteral("done")))),
                 status(wrongHint));
    };

    if (m_spec.taskKind == 0) {
        // The column letters as a string, so charAt can turn a column index into its name.
        s.push_back(setVar(QStringLiteral("letters"), lit(ColumnLetters)));
        // selectCell(c, r) moves the frame and sets the name box. The inner plus computes r + 1 as
        // a number first, then Add2 joins it to the letter, so selectCell(3, 4) shows D5.
        s.push_back(defineFunction(
            QStringLiteral("selectCell"), {QStringLiteral("c"), QStringLiteral("r")},
            seq({
                setMember(QStringLiteral("sel"), QStringLiteral("_x"),
                          plus(lit(m_gx), binary(var(QStringLiteral("c")), lit(m_cw), Op::Multiply))),
                setMember(QStringLiteral("sel"), QStringLiteral("_y"),
                          plus(lit(m_gy), binary(var(QStringLiteral("r")), lit(m_ch), Op::Multiply))),
                setMember(QStringLiteral("nameBox"), QStringLiteral("text"),
                          plus(
                              [](Actions &x) {
                                  x.callMethod(QStringLiteral("letters"), QStringLiteral("charAt"),
                                               {var(QStringLiteral("c"))});
                              },
                              plus(var(QStringLiteral("r")), lit(1)))),
            })));
        // Cell index along one axis: floor((me._xmouse - origin) / size). With m_gx 40 and m_cw
        // 80, a click at x 300 gives floor(3.25) = 3, column D.
        auto cellAt = [](const QString &mouse, double origin, double size) {
            return [mouse, origin, size](Actions &x) {
                x.callMethod(QStringLiteral("Math"), QStringLiteral("floor"),
                             {binary(binary(var(QStringLiteral("me.") + mouse), lit(origin), Op::Subtract),
                                     lit(size), Op::Divide)});
            };
        };
        s.push_back(
            defineFunction(QStringLiteral("cellClick"), {},
                           seq({
                               setVar(QStringLiteral("cc"), cellAt(QStringLiteral("_xmouse"), m_gx, m_cw)),
                               setVar(QStringLiteral("cr"), cellAt(QStringLiteral("_ymouse"), m_gy, m_ch)),
                               callStatement(QStringLiteral("selectCell"),
                                             {var(QStringLiteral("cc")), var(QStringLiteral("cr"))}),
                               [this, hintWrong](Actions &x) {
                                   // Correct only when both indices match the target from
                                   // chooseTask(); the frame moves to the clicked cell either way.
                                   x.ifElse(both(equals(var(QStringLiteral("cc")), lit(m_targetCol)),
                                                 equals(var(QStringLiteral("cr")), lit(m_targetRow))),
                                            callStatement(QStringLiteral("complete")), hintWrong);
                               },
                           })));
    } else if (m_spec.taskKind == 1) {
        // closeMenus hides every dropdown and clears openMenu; it is called once right away, so
        // all dropdowns start hidden.
        std::vector<Emit> hideAll;
        for (int m = 0; m < MenuTitles.size(); ++m)
            hideAll.push_back(show(QStringLiteral("drop%1").arg(m), false));
        hideAll.push_back(setVar(QStringLiteral("openMenu"), lit(-1)));
        s.push_back(defineFunction(QStringLiteral("closeMenus"), {}, seq(hideAll)));
        s.push_back(callStatement(QStringLiteral("closeMenus")));
        s.push_back(defineFunction(
            QStringLiteral("showMenu"), {QStringLiteral("m")},
            seq({
                callStatement(QStringLiteral("closeMenus")),
                [](Actions &x) {
                    // Builds the clip name drop<m> at runtime, fetches that clip from me with
                    // GetMember and sets its _visible to true.
                    x.get(QStringLiteral("me"))
                        .push(QStringLiteral("drop"))
                        .get(QStringLiteral("m"))
                        .op(Op::Add2);
                    x.op(Op::GetMember).push({QStringLiteral("_visible"), true}).op(Op::SetMember);
                },
                setVar(QStringLiteral("openMenu"), var(QStringLiteral("m"))),
            })));
        s.push_back(defineFunction(QStringLiteral("menuClick"), {QStringLiteral("m")}, [](Actions &x) {
            // Clicking the title of the menu that is already open closes it; any other title
            // closes the rest and opens its own.
            x.ifElse(equals(var(QStringLiteral("openMenu")), var(QStringLiteral("m"))),
                     callStatement(QStringLiteral("closeMenus")),
                     callStatement(QStringLiteral("showMenu"), {var(QStringLiteral("m"))}));
        }));
        // Menus close before the check, so a wrong item also dismisses the dropdown.
        s.push_back(
            defineFunction(QStringLiteral("itemClick"), {QStringLiteral("m"), QStringLiteral("k")},
                           seq({callStatement(QStringLiteral("closeMenus")), [this, hintWrong](Actions &x) {
                                    x.ifElse(both(equals(var(QStringLiteral("m")), lit(m_targetMenu)),
                                                  equals(var(QStringLiteral("k")), lit(m_targetItem))),
                                             callStatement(QStringLiteral("complete")), hintWrong);
                                }})));
    } else {
        // The text field the answer must be typed into.
        const QString target = QStringLiteral("f%1").arg(m_targetField);
        std::vector<Emit> clear;
        for (size_t i = 0; i < formFields().size(); ++i)
            clear.push_back(setMember(QStringLiteral("f%1").arg(i), QStringLiteral("text"), lit(QString())));
        s.push_back(defineFunction(QStringLiteral("clearForm"), {}, seq(clear)));
        s.push_back(defineFunction(QStringLiteral("submit"), {}, [target, this, hintWrong](Actions &x) {
            // An exact string comparison with the chosen answer, so extra spaces or different case
            // count as wrong.
            x.ifElse(equals(var(target + QStringLiteral(".text")), lit(m_answer)),
                     callStatement(QStringLiteral("complete")), hintWrong);
        }));
        // A plain Object serves as the key listener: NewObject with zero arguments and the class
        // name Object.
        s.push_back(setVar(QStringLiteral("keys"), [](Actions &x) {
            x.push({0, QStringLiteral("Object")}).op(Op::NewObject);
        }));
        s.push_back(setMember(QStringLiteral("keys"), QStringLiteral("onKeyDown"), [](Actions &x) {
            x.function(QString(), {}, body([](Actions &y) {
                           // Key code 13 is Enter, which submits the form just as the OK button
                           // does.
                           y.ifElse(equals(
                                        [](Actions &z) {
                                            z.callMethod(QStringLiteral("Key"), QStringLiteral("getCode"));
                                        },
                                        lit(13)),
                                    callStatement(QStringLiteral("submit")));
                       }));
        }));
        s.push_back([](Actions &x) {
            x.callMethod(QStringLiteral("Key"), QStringLiteral("addListener"), {var(QStringLiteral("keys"))})
                .op(Op::Pop);
        });
        // Key listeners outlive the movie; take ours away when the movie goes.
        s.push_back(setMember(QStringLiteral("pointer"), QStringLiteral("onUnload"), [](Actions &x) {
            // The pointer clip carries the hook because overlays() places it for every kind of
            // question.
            x.function(QString(), {}, body([](Actions &y) {
                           y.callMethod(QStringLiteral("Key"), QStringLiteral("removeListener"),
                                        {var(QStringLiteral("keys"))})
                               .op(Op::Pop);
                       }));
        }));
    }

    // stopDemo removes the per-frame handler, hides the pointer and the mark, and restores the
    // view with m_resetView; it also runs when no demo is running, since both startDemo and the
    // exam branch call it unconditionally.
    s.push_back(defineFunction(QStringLiteral("stopDemo"), {},
                               seq({
                                   [](Actions &x) {
                                       x.get(QStringLiteral("pointer"))
                                           .push(QStringLiteral("onEnterFrame"))
                                           .op(Op::Delete)
                                           .op(Op::Pop);
                                   },
                                   show(QStringLiteral("pointer"), false),
                                   show(QStringLiteral("answerMark"), false),
                                   m_resetView,
                               })));
    // demoStep becomes a root function; startDemo assigns it as the pointer's onEnterFrame, so it
    // runs once per frame.
    s.push_back(defineFunction(QStringLiteral("demoStep"), {}, demoStep()));
    // Stopping first ends any demo in progress, so a restart begins from demoT 0 at m_rest.
    s.push_back(defineFunction(QStringLiteral("startDemo"), {},
                               seq({
                                   callStatement(QStringLiteral("stopDemo")),
                                   setVar(QStringLiteral("demoT"), lit(0)),
                                   setMember(QStringLiteral("pointer"), QStringLiteral("_x"), lit(m_rest.x)),
                                   setMember(QStringLiteral("pointer"), QStringLiteral("_y"), lit(m_rest.y)),
                                   show(QStringLiteral("pointer"), true),
                                   setMember(QStringLiteral("pointer"), QStringLiteral("onEnterFrame"),
                                             var(QStringLiteral("demoStep"))),
                               })));
    // The mark stays visible until stopDemo or complete hides it.
    s.push_back(defineFunction(QStringLiteral("showAnswer"), {},
                               seq({show(QStringLiteral("answerMark"), true), m_showAnswer})));

    Actions operation;
    // The host passes the operation as a string: 3 enters exam mode, which nothing in the script
    // leaves again; 1 shows the answer and 2 plays the demo, and both are ignored once exam is
    // set.
    operation.ifElse(equals(var(QStringLiteral("arg")), lit(QStringLiteral("3"))),
                     seq({setVar(QStringLiteral("exam"), lit(true)),
                          callStatement(QStringLiteral("stopDemo")), status(QStringLiteral("考试中"))}),
                     [](Actions &x) {
                         x.ifElse(notOf(var(QStringLiteral("exam"))), [](Actions &y) {
                             y.ifElse(equals(var(QStringLiteral("arg")), lit(QStringLiteral("1"))),
                                      callStatement(QStringLiteral("showAnswer")));
                             y.ifElse(equals(var(QStringLiteral("arg")), lit(QStringLiteral("2"))),
                                      callStatement(QStringLiteral("startDemo")));
                         });
                     });

    // All setup and function definitions run in order on the one frame, so they exist before any
    // button can be clicked; Stop keeps the timeline on this frame.
    Actions frame;
    for (const Emit &e : s)
        e(frame);
    addExternalCallback(frame, QStringLiteral("OperationType"), {QStringLiteral("arg")}, operation);
    frame.op(Op::Stop);
    m_movie.doAction(frame.assemble());
}

// Chooses the target and the task text from the seed without drawing anything, so questionTask()
// can call it on its own; build() calls it before frame() because the strip shows m_task. taskKind
// is clamped to 0..2 here.
QString QuestionBuilder::chooseTask() {
    const int kind = std::clamp(m_spec.taskKind, 0, 2);
    if (kind == 0) {
        // Geometry first: the task text names the cell.
        m_bottom = m_h - 62;
        // Repeats grid()'s geometry: 40 is the row header width, and m_top + 50 is the first row
        // (28 px formula bar plus 22 px column header).
        const double cw = m_w >= 1000 ? 94 : 80;
        const int cols = std::min<int>(static_cast<int>((m_w - 40) / cw), ColumnLetters.size());
        const int rows = std::max(1, static_cast<int>((m_bottom - (m_top + 50)) / 22));
        // The column is 1..cols-1 and the row index 1..min(rows, 14)-1, so column A and row 1 are
        // never the target. For 800 by 600 and seed 0: cols 9, rows 18, column 1 + 2 % 8 = 3 (D),
        // row index 1 + 3 % 13 = 4, so the task names D5.
        m_targetCol = 1 + (m_seed * 5 + 2) % std::max(1, cols - 1);
        m_targetRow = 1 + (m_seed * 7 + 3) % std::max(1, std::min(rows, 14) - 1);
        const QString cell = ColumnLetters.mid(m_targetCol, 1) + QString::number(m_targetRow + 1);
        m_task = QStringLiteral("请选中单元格 %1。").arg(cell);
        m_answer = cell;
    } else if (kind == 1) {
        // Seed 0 gives menu 0 and item (0 + 2) % 9 = 2 of its list.
        m_targetMenu = m_seed % static_cast<int>(MenuTitles.size());
        const QStringList &items = menuItems()[size_t(m_targetMenu)];
        m_targetItem = (m_seed / 3 + 2) % static_cast<int>(items.size());
        QString title = MenuTitles[m_targetMenu];
        // Drops the three-character accelerator suffix, such as (F), from the title.
        title.chop(3);
        m_task = QStringLiteral("请执行“%1”菜单中的“%2”命令。").arg(title, items[m_targetItem]);
    } else {
        const auto &fields = formFields();
        // Seed 7 picks field 7 % 5 = 2 and answer (7 / 5) % 3 = 1 of that field's three.
        m_targetField = m_seed % static_cast<int>(fields.size());
        const FormField &f = fields[size_t(m_targetField)];
        m_answer = f.answers[(m_seed / 5) % f.answers.size()];
        m_task = QStringLiteral("请在“%1”框中输入 %2，然后按回车键或单击“确定”按钮。").arg(f.label, m_answer);
    }
    return m_task;
}

// Runs the steps in their required order: target, chrome, menu bar, the content for this kind with
// its answer mark and demo plan, overlays, and then the script, which reads everything recorded
// before it. Returns the movie's bytes after its single frame.
QByteArray QuestionBuilder::build() {
    m_movie.setBackground(rgb(0xffffff));
    // Pointer rest point near the bottom-right, 100 px above the bottom edge, which keeps it above
    // the task strip for any height.
    m_rest = {m_w - 90.0, m_h - 100.0};
    const int kind = std::clamp(m_spec.taskKind, 0, 2);
    double markX = 0, markY = 0, markW = 10, markH = 10;
    chooseTask();

    frame();
    menuBar();
    if (kind == 0) {
        grid(true);
        // The mark covers the target cell plus its right and bottom grid lines; the demo's only
        // stop is the cell centre, where selectCell moves the frame without calling cellClick, so
        // the demo never completes the task.
        markX = m_gx + m_targetCol * m_cw;
        markY = m_gy + m_targetRow * m_ch;
        markW = m_cw + 1;
        markH = m_ch + 1;
        const Point target{markX + m_cw / 2, markY + m_ch / 2};
        m_stops = {target};
        m_arrivals = {callStatement(QStringLiteral("selectCell"), {lit(m_targetCol), lit(m_targetRow)})};
        m_resetView = callStatement(QStringLiteral("selectCell"), {lit(0), lit(0)});
        m_showAnswer = status(QStringLiteral("答案：单击单元格 %1。").arg(m_answer));
    } else if (kind == 1) {
        grid(false);
        dropDowns();
        // Matches dropDowns(): the panel sits at m_menuX and y 51, item rows are 24 px high from y
        // 4, and the item width is dropW - 4 = 164.
        markX = m_menuX[size_t(m_targetMenu)] + 2;
        markY = 51 + 4 + m_targetItem * 24;
        markW = 164;
        markH = 24;
        // The pointer first goes to the title's centre, where the menu opens, then into the target
        // item, where the mark appears; resetting closes the menus.
        const Point title{m_menuX[size_t(m_targetMenu)] + m_menuW / 2, 40};
        const Point item{markX + 60, markY + 12};
        m_stops = {title, item};
        m_arrivals = {callStatement(QStringLiteral("showMenu"), {lit(m_targetMenu)}),
                      show(QStringLiteral("answerMark"), true)};
        m_resetView = callStatement(QStringLiteral("closeMenus"));
        m_showAnswer = callStatement(QStringLiteral("showMenu"), {lit(m_targetMenu)});
    } else {
        form();
        // The field's row, as form() laid it out.
        const auto &fields = formFields();
        const double fw = std::min(520.0, m_w - 80.0), rowH = 44;
        const double fh = 56 + fields.size() * rowH + 64;
        const double fx = (m_w - fw) / 2, fy = m_top + std::max(16.0, (m_bottom - m_top - fh) / 2);
        // The mark is 3 px larger than the input on each side: it starts at the input's x (fx + 32
        // + labelW 100) minus 3 and is 26 + 6 = 32 px tall.
        markX = fx + 32 + 100 - 3;
        markY = fy + 56 + m_targetField * rowH - 3;
        markW = fw - 64 - 100 + 6;
        markH = 32;
        const QString field = QStringLiteral("f%1").arg(m_targetField);
        // Stop one is inside the field, where the answer is filled in and the mark shown; stop two
        // is the OK button, where only a hint appears, so the demo never calls submit.
        m_stops = {{markX + 40, markY + 16}, m_okCenter};
        m_arrivals = {seq({show(QStringLiteral("answerMark"), true),
                           setMember(field, QStringLiteral("text"), lit(m_answer))}),
                      status(QStringLiteral("输入完成后单击“确定”。"))};
        m_resetView =
            seq({setMember(field, QStringLiteral("text"), lit(QString())), status(QStringLiteral("就绪"))});
        m_showAnswer = status(QStringLiteral("答案：在“%1”框中输入 %2，再单击“确定”。")
                                  .arg(fields[size_t(m_targetField)].label, m_answer));
    }
    overlays(markX, markY, markW, markH);
    script();
    m_movie.showFrame();
    return m_movie.bytes();
}

} // namespace

// Builds in one expression, so the spec outlives the builder that holds a reference to it.
QByteArray buildQuestionMovie(const QuestionMovieSpec &spec) {
    return QuestionBuilder(spec).build();
}

// Creates a fresh builder only to run chooseTask(), which yields the same text that build() shows
// for an equal spec.
QString questionTask(const QuestionMovieSpec &spec) {
    return QuestionBuilder(spec).chooseTask();
}

} // namespace qv::swf
