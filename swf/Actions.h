#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qv::swf {

// ActionScript 2 opcodes the movies use; codes from 0x80 up carry a length and data.
namespace Op {
enum : quint8 {
    End = 0x00,
    Play = 0x06,
    Stop = 0x07,
    Subtract = 0x0B,
    Multiply = 0x0C,
    Divide = 0x0D,
    Not = 0x12,
    Pop = 0x17,
    ToInteger = 0x18,
    GetVariable = 0x1C,
    SetVariable = 0x1D,
    StringAdd = 0x21,
    GetProperty = 0x22,
    SetProperty = 0x23,
    Trace = 0x26,
    Delete = 0x3A,
    DefineLocal = 0x3C,
    CallFunction = 0x3D,
    Return = 0x3E,
    Modulo = 0x3F,
    NewObject = 0x40,
    InitArray = 0x42,
    TypeOf = 0x44,
    Add2 = 0x47,
    Less2 = 0x48,
    Equals2 = 0x49,
    ToNumber = 0x4A,
    ToString = 0x4B,
    PushDuplicate = 0x4C,
    GetMember = 0x4E,
    SetMember = 0x4F,
    Increment = 0x50,
    Decrement = 0x51,
    CallMethod = 0x52,
    StrictEquals = 0x66,
    Greater = 0x67,
    GetUrl = 0x83,
    StoreRegister = 0x87,
    ConstantPool = 0x88,
    DefineFunction2 = 0x8E,
    Push = 0x96,
    Jump = 0x99,
    GetUrl2 = 0x9A,
    If = 0x9D,
};
}

// One operand of ActionPush.
struct Value {
    enum Kind { String, Int, Double, Bool, Null, Undefined, Register } kind = Undefined;
    QString text;
    double number = 0;
    int integer = 0;

    Value() = default;
    Value(const QString &s) : kind(String), text(s) {}
    Value(const char *s) : kind(String), text(QString::fromUtf8(s)) {}
    Value(int i) : kind(Int), integer(i) {}
    Value(double d) : kind(Double), number(d) {}
    Value(bool b) : kind(Bool), integer(b ? 1 : 0) {}
    static Value null() {
        Value v;
        v.kind = Null;
        return v;
    }
    static Value reg(int index) {
        Value v;
        v.kind = Register;
        v.integer = index;
        return v;
    }
};

// Assembles one action block (a frame script, a button action, a function body). Strings pushed anywhere
// in the block, nested function bodies included, go into one constant pool at the block's start.
class Actions {
public:
    using Label = int;
    using Emit = std::function<void(Actions &)>;

    Actions &op(quint8 code);
    Actions &push(const std::vector<Value> &values);
    Actions &push(const Value &value) { return push(std::vector<Value>{value}); }

    Label newLabel() { return m_nextLabel++; }
    Actions &bind(Label label);
    Actions &jump(Label label) { return branch(Op::Jump, label); }
    Actions &branchIfTrue(Label label) { return branch(Op::If, label); }

    Actions &getUrl(const QString &url, const QString &target);
    Actions &getUrl2(quint8 flags = 0);
    Actions &storeRegister(int index);
    // DefineFunction2. Parameters are passed by name (not in registers); the body may use registers 1-3.
    // An empty name leaves the function object on the stack.
    Actions &function(const QString &name, const QStringList &params, const Actions &body);
    Actions &append(const Actions &other);

    // Expression helpers. A dotted name reads the first part as a variable, the rest as members.
    Actions &get(const QString &dottedName);
    Actions &set(const QString &name, const Emit &value);
    Actions &setMember(const QString &dottedObject, const QString &member, const Emit &value);
    Actions &call(const QString &function, const std::vector<Emit> &args = {});
    Actions &callMethod(const QString &dottedObject, const QString &method,
                        const std::vector<Emit> &args = {});
    Actions &callMethod(const Emit &object, const QString &method, const std::vector<Emit> &args = {});
    // fscommand(command, args): a GetURL2 to "FSCommand:" + command.
    Actions &fscommand(const QString &command, const Emit &args);
    Actions &fscommand(const QString &command, const QString &args);
    // if (condition) then else otherwise
    Actions &ifElse(const Emit &condition, const Emit &then, const Emit &otherwise = {});

    static Emit lit(const Value &value);
    static Emit var(const QString &dottedName);

    // The block with its constant pool and the end byte.
    QByteArray assemble(bool withPool = true) const;

private:
    struct Item {
        enum Kind { Raw, PushValues, Branch, Target, Function } kind = Raw;
        quint8 code = 0;
        QByteArray data;
        std::vector<Value> values;
        Label label = 0;
        std::shared_ptr<Actions> body;
        QString name;
        QStringList params;
    };
    using Pool = std::map<QString, int>;

    Actions &branch(quint8 code, Label label);
    void collectStrings(QStringList &out) const;
    QByteArray encode(const Pool &pool) const;

    std::vector<Item> m_items;
    Label m_nextLabel = 0;
};

QByteArray actionRecord(quint8 code, const QByteArray &data = {});

} // namespace qv::swf
