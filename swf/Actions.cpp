/*
 * Builds ActionScript bytecode for SWF action blocks. Each builder call appends an Item to
 * m_items: a raw record, a push, a branch, a label marker or a nested function. encode turns the
 * items into bytes, writing each branch with a zero offset and patching it once every label's byte
 * position is known. assemble can first gather the pushed strings into a ConstantPool record, so
 * that pushes refer to them by index, and it ends the block with a zero byte.
 */
#include "swf/Actions.h"

#include "platform/Error.h"
#include "swf/BitWriter.h"

#include <cstring>

namespace qv::swf {

// Codes below 0x80 are one byte and any data is dropped. Example: code 0x96 with 3 data bytes
// gives 6 bytes: the code, the 16-bit length 3, then the data.
QByteArray actionRecord(quint8 code, const QByteArray &data) {
    QByteArray out;
    appendU8(out, code);
    if (code >= 0x80) {
        appendU16(out, static_cast<quint32>(data.size()));
        out += data;
    }
    return out;
}

Actions &Actions::op(quint8 code) {
    Item item;
    item.code = code;
    m_items.push_back(item);
    return *this;
}

// All the values go into a single push record.
Actions &Actions::push(const std::vector<Value> &values) {
    Item item;
    item.kind = Item::PushValues;
    item.values = values;
    m_items.push_back(item);
    return *this;
}

// The label marks the current position and adds no bytes.
Actions &Actions::bind(Label label) {
    Item item;
    item.kind = Item::Target;
    item.label = label;
    m_items.push_back(item);
    return *this;
}

// The record gets a two-byte offset that encode fills in.
Actions &Actions::branch(quint8 code, Label label) {
    Item item;
    item.kind = Item::Branch;
    item.code = code;
    item.label = label;
    m_items.push_back(item);
    return *this;
}

Actions &Actions::getUrl(const QString &url, const QString &target) {
    Item item;
    item.code = Op::GetUrl;
    appendString(item.data, url);
    appendString(item.data, target);
    m_items.push_back(item);
    return *this;
}

Actions &Actions::getUrl2(quint8 flags) {
    Item item;
    item.code = Op::GetUrl2;
    appendU8(item.data, flags);
    m_items.push_back(item);
    return *this;
}

// The register index is written as a single byte.
Actions &Actions::storeRegister(int index) {
    Item item;
    item.code = Op::StoreRegister;
    appendU8(item.data, static_cast<quint32>(index));
    m_items.push_back(item);
    return *this;
}

// The body is copied, so later changes to the caller's Actions do not reach this function.
Actions &Actions::function(const QString &name, const QStringList &params, const Actions &body) {
    Item item;
    item.kind = Item::Function;
    item.name = name;
    item.params = params;
    item.body = std::make_shared<Actions>(body);
    m_items.push_back(item);
    return *this;
}

// Example: with m_nextLabel 3, the other block's label 1 becomes 4, and m_nextLabel grows by the
// other block's label count.
Actions &Actions::append(const Actions &other) {
    // Labels of the other block are renumbered past ours.
    const Label offset = m_nextLabel;
    for (Item item : other.m_items) {
        if (item.kind == Item::Branch || item.kind == Item::Target)
            item.label += offset;
        m_items.push_back(item);
    }
    m_nextLabel += other.m_nextLabel;
    return *this;
}

// Example: "a.b.c" pushes a and then does GetVariable, then pushes b and does GetMember, then
// pushes c and does GetMember.
Actions &Actions::get(const QString &dottedName) {
    const QStringList parts = dottedName.split(u'.');
    push(parts.first()).op(Op::GetVariable);
    for (qsizetype i = 1; i < parts.size(); ++i)
        push(parts[i]).op(Op::GetMember);
    return *this;
}

// The name goes below the value, the order SetVariable pops them in.
Actions &Actions::set(const QString &name, const Emit &value) {
    push(name);
    value(*this);
    return op(Op::SetVariable);
}

Actions &Actions::setMember(const QString &dottedObject, const QString &member, const Emit &value) {
    get(dottedObject);
    push(member);
    value(*this);
    return op(Op::SetMember);
}

// The arguments are pushed last-first, then the count and the name in one record. Example:
// call("f", {a, b}) emits b, a, then 2 and "f", then CallFunction.
Actions &Actions::call(const QString &function, const std::vector<Emit> &args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        (*it)(*this);
    push({static_cast<int>(args.size()), function});
    return op(Op::CallFunction);
}

Actions &Actions::callMethod(const QString &dottedObject, const QString &method,
                             const std::vector<Emit> &args) {
    return callMethod(var(dottedObject), method, args);
}

// The stack is laid out as the arguments last-first, then the count, the object, and the method
// name on top.
Actions &Actions::callMethod(const Emit &object, const QString &method, const std::vector<Emit> &args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        (*it)(*this);
    push(static_cast<int>(args.size()));
    object(*this);
    push(method);
    return op(Op::CallMethod);
}

// The command travels as a URL with an "FSCommand:" prefix, and args is the target; flags 0 go to
// GetUrl2.
Actions &Actions::fscommand(const QString &command, const Emit &args) {
    push(QStringLiteral("FSCommand:") + command);
    args(*this);
    return getUrl2(0);
}

Actions &Actions::fscommand(const QString &command, const QString &args) {
    return fscommand(command, lit(args));
}

// The emitted order is: the condition, a branch if true to then, otherwise, a jump to the end,
// then, and the end. With no otherwise, a false condition goes straight to the jump.
Actions &Actions::ifElse(const Emit &condition, const Emit &then, const Emit &otherwise) {
    const Label thenLabel = newLabel(), endLabel = newLabel();
    condition(*this);
    branchIfTrue(thenLabel);
    if (otherwise)
        otherwise(*this);
    jump(endLabel);
    bind(thenLabel);
    then(*this);
    return bind(endLabel);
}

Actions::Emit Actions::lit(const Value &value) {
    return [value](Actions &a) { a.push(value); };
}

Actions::Emit Actions::var(const QString &dottedName) {
    return [dottedName](Actions &a) { a.get(dottedName); };
}

// Strings are kept in order of first appearance, each only once, and function bodies are included
// so they share the outer pool.
void Actions::collectStrings(QStringList &out) const {
    for (const Item &item : m_items) {
        if (item.kind == Item::PushValues) {
            for (const Value &v : item.values)
                if (v.kind == Value::String && !out.contains(v.text))
                    out.append(v.text);
        } else if (item.kind == Item::Function) {
            item.body->collectStrings(out);
        }
    }
}

namespace {

// A string outside the pool is written inline as type 0. A pool index below 256 takes one byte, as
// type 8, and a larger index takes two bytes, as type 9.
void appendPushValue(QByteArray &out, const Value &v, const std::map<QString, int> &pool) {
    switch (v.kind) {
    case Value::String: {
        const auto it = pool.find(v.text);
        if (it == pool.end()) {
            appendU8(out, 0);
            appendString(out, v.text);
        } else if (it->second < 256) {
            appendU8(out, 8);
            appendU8(out, static_cast<quint32>(it->second));
        } else {
            appendU8(out, 9);
            appendU16(out, static_cast<quint32>(it->second));
        }
        break;
    }
    case Value::Int:
        appendU8(out, 7);
        appendU32(out, static_cast<quint32>(v.integer));
        break;
    case Value::Double: {
        // The two 32-bit halves are stored high half first, each little-endian.
        quint64 bits = 0;
        std::memcpy(&bits, &v.number, sizeof bits);
        appendU8(out, 6);
        appendU32(out, static_cast<quint32>(bits >> 32));
        appendU32(out, static_cast<quint32>(bits & 0xffffffffu));
        break;
    }
    case Value::Bool:
        appendU8(out, 5);
        appendU8(out, static_cast<quint32>(v.integer));
        break;
    case Value::Null:
        appendU8(out, 2);
        break;
    case Value::Undefined:
        appendU8(out, 3);
        break;
    case Value::Register:
        appendU8(out, 4);
        appendU8(out, static_cast<quint32>(v.integer));
        break;
    }
}

} // namespace

// Targets take no bytes, only their position. Labels are resolved within this object, so a
// function body's branches cannot reach outer labels.
QByteArray Actions::encode(const Pool &pool) const {
    QByteArray out;
    std::map<Label, int> targets;
    std::vector<std::pair<int, Label>> branches; // offset of the branch record, its label
    for (const Item &item : m_items) {
        switch (item.kind) {
        case Item::Raw:
            out += actionRecord(item.code, item.data);
            break;
        case Item::PushValues: {
            QByteArray data;
            for (const Value &v : item.values)
                appendPushValue(data, v, pool);
            if (data.size() > 0xffff)
                throw Error(QStringLiteral("ActionPush too long"));
            out += actionRecord(Op::Push, data);
            break;
        }
        case Item::Branch:
            branches.emplace_back(static_cast<int>(out.size()), item.label);
            out += actionRecord(item.code, QByteArray(2, '\0'));
            break;
        case Item::Target:
            targets[item.label] = static_cast<int>(out.size());
            break;
        case Item::Function: {
            // The body is encoded with the same pool and follows its DefineFunction2 record
            // directly; the record gives its length.
            const QByteArray body = item.body->encode(pool);
            if (body.size() > 0xffff)
                throw Error(QStringLiteral("Function body too long"));
            QByteArray data;
            appendString(data, item.name);
            appendU16(data, static_cast<quint32>(item.params.size()));
            appendU8(data, 4);  // registers 1-3 free for the body
            appendU16(data, 0); // this, arguments and super stay reachable by name
            for (const QString &param : item.params) {
                appendU8(data, 0);
                appendString(data, param);
            }
            appendU16(data, static_cast<quint32>(body.size()));
            out += actionRecord(Op::DefineFunction2, data);
            out += body;
            break;
        }
        }
    }
    // The offset counts from the end of the 5-byte branch record and is written low byte first.
    // Example: a branch at 10 to a target at 30 gives 30 - 15 = 15; a target at 0 from a branch at
    // 20 gives -25.
    for (const auto &[at, label] : branches) {
        const auto it = targets.find(label);
        if (it == targets.end())
            throw Error(QStringLiteral("Branch to an unbound label"));
        const int offset = it->second - (at + 5);
        if (offset < -32768 || offset > 32767)
            throw Error(QStringLiteral("Branch too far"));
        out[at + 3] = static_cast<char>(offset & 0xff);
        out[at + 4] = static_cast<char>((offset >> 8) & 0xff);
    }
    return out;
}

// The pool stops at 65535 entries, or when its data, including the 2-byte count, would exceed
// 0xffff bytes. Strings left out are not found in the pool and are written inline.
QByteArray Actions::assemble(bool withPool) const {
    Pool pool;
    QByteArray poolData;
    if (withPool) {
        QStringList strings;
        collectStrings(strings);
        QByteArray entries;
        int count = 0;
        for (const QString &s : strings) {
            QByteArray entry = s.toUtf8();
            entry.append('\0');
            if (count == 0xffff || 2 + entries.size() + entry.size() > 0xffff)
                break; // the rest stays inline
            pool[s] = count++;
            entries += entry;
        }
        if (count > 0) {
            appendU16(poolData, static_cast<quint32>(count));
            poolData += entries;
        }
    }
    QByteArray out;
    if (!poolData.isEmpty())
        out += actionRecord(Op::ConstantPool, poolData);
    out += encode(pool);
    // The zero byte ends the action list.
    out.append('\0');
    return out;
}

} // namespace qv::swf
