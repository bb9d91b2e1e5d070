#include "platform/scene/field_codec.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/class_info.h"

namespace engine {

std::string LoadError::text() const {
    std::string out = file + ":" + std::to_string(line) + ":";
    if (!object.empty()) out += " object \"" + object + "\"";
    if (!objectId.empty()) out += " (id \"" + objectId + "\")";
    if (!component.empty()) out += " component \"" + component + "\"";
    if (!field.empty()) out += " field \"" + field + "\"";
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
    if (overriding) forgetReferencesInto(target, static_cast<const char*>(target) + 1);
    deferred.push_back({{file, at.line, object, objectId, component, field, {}}, std::move(id), target, std::move(bind)});
}

void ReadContext::forgetReferencesInto(const void* begin, const void* end) {
    std::erase_if(deferred, [&](const Deferred& d) {
        return std::less_equal<const void*>{}(begin, d.target) && std::less<const void*>{}(d.target, end);
    });
}

std::string componentDisplayName(const std::type_info& type) {
    if (const ClassInfo* info = ClassRegistry::global().find(type)) return info->name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

bool parseReference(const JsonNode& value, std::string& id) {
    if (!value.isString() || value.string.size() < 2 || value.string[0] != '@') return false;
    id = value.string.substr(1);
    return true;
}

namespace {

bool readFloats(const JsonNode& v, float* out, std::size_t minCount, std::size_t maxCount, std::size_t& count) {
    if (!v.isArray() || v.items.size() < minCount || v.items.size() > maxCount) return false;
    for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (!v.items[i].isNumber()) return false;
        out[i] = float(v.items[i].number);
    }
    count = v.items.size();
    return true;
}

template <class T>
std::shared_ptr<const FieldCodec> make(const char* expected, typename ValueCodec<T>::Check check) {
    return std::make_shared<ValueCodec<T>>(expected, check);
}

} // namespace

std::shared_ptr<const FieldCodec> FieldTraits<bool>::codec() {
    static auto c = make<bool>("true or false", [](const JsonNode& v, bool& out) {
        out = v.boolean;
        return v.isBool();
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<int>::codec() {
    static auto c = make<int>("a whole number", [](const JsonNode& v, int& out) {
        if (!v.isNumber() || v.number != std::floor(v.number) ||
            std::abs(v.number) > double(std::numeric_limits<int>::max()))
            return false;
        out = int(v.number);
        return true;
    });
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<float>::codec() {
    static auto c = make<float>("a number", [](const JsonNode& v, float& out) {
        out = float(v.number);
        return v.isNumber();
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
            ctx.field = fieldName + "[" + std::to_string(i) + "]";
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
