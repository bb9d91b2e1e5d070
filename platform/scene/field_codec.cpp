/*
 * Checks JSON values and writes them into typed members, and turns the problems found on the way
 * into located error texts. A caller takes a codec from FieldTraits and hands it the value, the
 * member's address and a ReadContext. The codec either stores the converted value or appends an
 * error carrying the context's file, object, component and field. References are not stored at
 * once: they wait in the context's deferred list until the objects they name exist. The codecs are
 * shared statics, so what changes during a read lives in the ReadContext.
 */
#include "platform/scene/field_codec.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "platform/core/class_info.h"
#include "platform/core/files.h"

namespace engine {

// A full text reads: a.json:12: object "Door" (id "d1") component "Doors" field "target": message.
// The object, id, component and field parts drop out when empty.
std::string LoadError::text() const {
    // Line 0 is the file as a whole (it could not be opened): "file: message", never "file:0:".
    std::string out = line > 0 ? file + ":" + std::to_string(line) + ":" : file + ":";
    if (!object.empty()) out += " object \"" + object + "\"";
    if (!objectId.empty()) out += " (id \"" + objectId + "\")";
    if (!component.empty()) out += " component \"" + component + "\"";
    if (!field.empty()) out += " field \"" + field + "\"";
    // The text so far ends in a colon only when no object, id, component or field was added. Then
    // a space is enough; after a quoted name or an id a colon comes first.
    out += (out.back() == ':' ? " " : ": ") + message;
    return out;
}

std::string joinErrors(const std::vector<LoadError>& errors) {
    std::string out;
    for (const auto& e : errors) out += e.text() + "\n";
    return out;
}

void ReadContext::error(const JsonNode& at, std::string message) {
    if (errors) errors->push_back({file, at.line, object, objectId, component, field, std::move(message)});
}

void ReadContext::expected(const JsonNode& at, const FieldCodec& codec) {
    error(at, "expected " + codec.expected() + ", got " + at.describe());
}

void ReadContext::deferReference(const JsonNode& at, std::string id, const void* target, Binder bind) {
    // The one-byte range matches just the references waiting for this very address. Without the
    // removal, both the template's reference and the override's would later be bound to the field.
    if (overriding) forgetReferencesInto(target, static_cast<const char*>(target) + 1);
    deferred.push_back({{file, at.line, object, objectId, component, field, {}}, std::move(id), target, std::move(bind)});
}

void ReadContext::forgetReferencesInto(const void* begin, const void* end) {
    std::erase_if(deferred, [&](const Deferred& d) {
        // std::less gives pointers into unrelated objects a total order, which the built-in < does
        // not promise. The range is half-open: a target equal to end stays.
        return std::less_equal<const void*>{}(begin, d.target) && std::less<const void*>{}(d.target, end);
    });
}

std::string componentDisplayName(const std::type_info& type) {
    if (const ClassInfo* info = ClassRegistry::global().find(type)) return info->name;
    int status = 0;
    // The demangled text is allocated with malloc, hence the free below, which also accepts the
    // null of a failed call. In that case the type's raw name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

bool parseReference(const JsonNode& value, std::string& id) {
    // A lone "@" carries no id and is refused; "@door" gives door. On false the caller's id is
    // untouched.
    if (!value.isString() || value.string.size() < 2 || value.string[0] != '@') return false;
    id = value.string.substr(1);
    return true;
}

namespace {

// The stream default is six significant digits: 0.5 prints as 0.5 and 1000000 as 1e+06.
std::string formatNumber(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Why a number cannot be used at all ("" when it can).
std::string insaneNumber(const JsonNode& v) {
    if (!v.isNumber() || v.isSaneNumber()) return {};
    return "the number " + formatNumber(v.number) + " is out of range: content numbers lie from -" +
           formatNumber(kMaxContentNumber) + " to " + formatNumber(kMaxContentNumber);
}

// Reports the first number of `v` (or of its lists) that cannot be used; true if there is one.
bool reportInsaneNumber(const JsonNode& v, ReadContext& ctx) {
    // The search stops at the first bad number, so [1, 2000000, 3000000] yields one error, placed
    // at the line of 2000000.
    if (std::string problem = insaneNumber(v); !problem.empty()) {
        ctx.error(v, std::move(problem));
        return true;
    }
    for (const JsonNode& item : v.items)
        if (reportInsaneNumber(item, ctx)) return true;
    return false;
}

// `out` needs room for maxCount floats. A bad item ends the read with earlier slots already
// written, so callers pass a local array and use it only on true.
bool readFloats(const JsonNode& v, float* out, std::size_t minCount, std::size_t maxCount, std::size_t& count) {
    if (!v.isArray() || v.items.size() < minCount || v.items.size() > maxCount) return false;
    for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (!v.items[i].isSaneNumber()) return false;
        out[i] = float(v.items[i].number);
    }
    count = v.items.size();
    return true;
}

// A value codec whose numbers are first checked for range, so an overflowing number gets an
// error of its own rather than "expected a number".
template <class T>
class NumericCodec final : public FieldCodec {
public:
    NumericCodec(std::string expectedText, typename ValueCodec<T>::Check check)
        : m_plain(std::move(expectedText), check) {}
    std::string expected() const override { return m_plain.expected(); }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        if (reportInsaneNumber(value, ctx)) return;
        m_plain.read(value, field, ctx);
    }

private:
    ValueCodec<T> m_plain;
};

template <class T>
std::shared_ptr<const FieldCodec> make(const char* expected, typename ValueCodec<T>::Check check) {
    // Fields of type bool and string take no numbers, so a range error would only hide the plainer
    // "expected" one.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>)
        return std::make_shared<ValueCodec<T>>(expected, check);
    else
        return std::make_shared<NumericCodec<T>>(expected, check);
}

bool firstOutside(const JsonNode& v, const FieldLimit& limit, const JsonNode*& bad) {
    if (v.isNumber() && !limit.admits(v.number)) {
        bad = &v;
        return true;
    }
    for (const JsonNode& item : v.items)
        if (firstOutside(item, limit, bad)) return true;
    return false;
}

} // namespace

std::string FieldLimit::describe() const {
    // An upper bound at the content maximum is no limit of the field's own and goes unsaid:
    // atLeast(0) gives "0 or more", within(0, 1) gives "from 0 to 1".
    if (max >= kMaxContentNumber) return (minExclusive ? "above " : "") + formatNumber(min) + (minExclusive ? "" : " or more");
    return "from " + formatNumber(min) + " to " + formatNumber(max);
}

void LimitedCodec::read(const JsonNode& value, void* field, ReadContext& ctx) const {
    // The general range comes first: 2000000 also fails atLeast(0), and the text "it must be 0 or
    // more" would then mislead.
    if (reportInsaneNumber(value, ctx)) return;
    if (const JsonNode* bad = nullptr; firstOutside(value, m_limit, bad))
        return ctx.error(*bad, "the number " + formatNumber(bad->number) + " is out of range: it must be " +
                                   m_limit.describe());
    m_inner->read(value, field, ctx);
}

void ContentFileCodec::read(const JsonNode& value, void* field, ReadContext& ctx) const {
    // Values of another type and empty strings go straight to the inner codec, which judges them.
    if (value.isString() && !value.string.empty())
        if (const std::string why = unsafeNameReason(value.string); !why.empty())
            return ctx.error(value, "\"" + value.string + "\" is not a content file name (" + why + ")");
    m_inner->read(value, field, ctx);
}

std::shared_ptr<const FieldCodec> FieldTraits<bool>::codec() {
    static auto c = make<bool>("true or false", [](const JsonNode& v, bool& out) {
        // ValueCodec passes a temporary and moves it into the member only on true, so a refused
        // value leaves the member as it was even though `out` is written first.
        out = v.boolean;
        return v.isBool();
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<int>::codec() {
    static auto c = make<int>("a whole number", [](const JsonNode& v, int& out) {
        // 3 and 3.0 pass, 3.5 does not. The content range also keeps the cast within int.
        if (!v.isSaneNumber() || v.number != std::floor(v.number)) return false;
        out = int(v.number);
        return true;
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<float>::codec() {
    static auto c = make<float>("a number", [](const JsonNode& v, float& out) {
        out = float(v.number);
        return v.isSaneNumber();
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<std::string>::codec() {
    static auto c = make<std::string>("a string", [](const JsonNode& v, std::string& out) {
        out = v.string;
        return v.isString();
    });
    return c;
}

namespace {
class BoolListCodec final : public FieldCodec {
public:
    std::string expected() const override { return "a list of true or false"; }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        if (!value.isArray()) return ctx.expected(value, *this);
        auto* list = static_cast<std::vector<bool>*>(field);
        list->assign(value.items.size(), false);
        const auto element = codecFor<bool>();
        const std::string fieldName = ctx.field;
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            // An error in the third element of `flags` names the field flags[2]; the plain name is
            // put back after the loop.
            ctx.field = fieldName + "[" + std::to_string(i) + "]";
            // vector<bool> has no addressable elements, so the codec writes to a local that is
            // then copied. A refused element stays false.
            bool b = false;
            element->read(value.items[i], &b, ctx);
            (*list)[i] = b;
        }
        ctx.field = fieldName;
    }
};
} // namespace

std::shared_ptr<const FieldCodec> FieldTraits<std::vector<bool>>::codec() {
    static auto c = std::make_shared<BoolListCodec>();
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<Vec2>::codec() {
    static auto c = make<Vec2>("a list of 2 numbers [x, y]", [](const JsonNode& v, Vec2& out) {
        float f[2];
        std::size_t n;
        if (!readFloats(v, f, 2, 2, n)) return false;
        out = Vec2(f[0], f[1]);
        return true;
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<Vec3>::codec() {
    static auto c = make<Vec3>("a list of 3 numbers [x, y, z]", [](const JsonNode& v, Vec3& out) {
        float f[3];
        std::size_t n;
        if (!readFloats(v, f, 3, 3, n)) return false;
        out = Vec3(f[0], f[1], f[2]);
        return true;
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<Vec4>::codec() {
    static auto c = make<Vec4>("a list of 4 numbers", [](const JsonNode& v, Vec4& out) {
        float f[4];
        std::size_t n;
        if (!readFloats(v, f, 4, 4, n)) return false;
        out = Vec4(f[0], f[1], f[2], f[3]);
        return true;
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<Quat>::codec() {
    static auto c = make<Quat>("Euler angles in degrees [x, y, z]", [](const JsonNode& v, Quat& out) {
        float f[3];
        std::size_t n;
        if (!readFloats(v, f, 3, 3, n)) return false;
        out = quatFromEuler(Vec3(f[0], f[1], f[2]));
        return true;
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<Color>::codec() {
    static auto c = make<Color>("a colour [r, g, b] or [r, g, b, a], each 0..1", [](const JsonNode& v, Color& out) {
        // Alpha starts at 1, so [1, 0.5, 0] fills three slots and gives an opaque colour. The loop
        // below checks all four slots, the default included.
        float f[4] = {1, 1, 1, 1};
        std::size_t n;
        if (!readFloats(v, f, 3, 4, n)) return false;
        for (float x : f)
            if (x < 0 || x > 1) return false;
        out = Color{f[0], f[1], f[2], f[3]};
        return true;
    });
    return c;
}

} // namespace engine
