#pragma once
// Reading field values out of scene data. Each field type has a codec that checks a JSON value
// and writes it into the member; FieldTraits<T> picks it. Modules add their own types (audio
// clips, textures) by specialising FieldTraits beside the type.
//
// Values in scene files:
//   bool, int, float, string     true, 3, 0.5, "text"
//   Vec2 / Vec3 / Vec4           [x, y] / [x, y, z] / [x, y, z, w]
//   Quat                         [x, y, z]  Euler angles in degrees
//   Color                        [r, g, b] or [r, g, b, a], each 0..1
//   Ref<GameObject>, Ref<T>      "@id" (an object of the same file), or null
//   std::vector<T>               [ ... ]
//   enums                        "Name"
//   value structs                { "field": value, ... }

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_node.h"
#include "platform/scene/load_error.h"

namespace engine {

class ReadContext;
class SceneFile;
struct IdDirectory;

class FieldCodec {
public:
    virtual ~FieldCodec() = default;
    // What the field expects, for errors: "a float", "a reference to an object with Doors".
    virtual std::string expected() const = 0;
    // Checks `value`, writes it into `field`; reports problems through ctx.error.
    virtual void read(const JsonNode& value, void* field, ReadContext& ctx) const = 0;
};

// Where the loader is, and what it has found so far.
class ReadContext {
public:
    std::string file;
    std::string object;
    std::string objectId;
    std::string component;
    std::string field;
    std::vector<LoadError>* errors = nullptr;
    const Assets* assets = nullptr;
    // The file being read and the ids of its objects, for fields that name templates.
    std::shared_ptr<const SceneFile> sceneFile;
    std::shared_ptr<IdDirectory> sceneIds;

    void error(const JsonNode& at, std::string message);
    void expected(const JsonNode& at, const FieldCodec& codec);

    // A reference to the object with `id`; `bind` fills the field once every object of the load
    // exists and returns an error text when the object does not fit ("" when it does).
    // `target` is the field's address: a later value for the same field replaces this one.
    using Binder = std::function<std::string(GameObject&)>;
    void deferReference(const JsonNode& at, std::string id, const void* target, Binder bind);
    // A field is read again (a template copy's override): drops references waiting to be
    // written into [begin, end), whose storage is about to change.
    void forgetReferencesInto(const void* begin, const void* end);

    struct Deferred {
        LoadError where;
        std::string id;
        const void* target;
        Binder bind;
    };
    std::vector<Deferred> deferred;
    bool overriding = false; // reading a template copy's overrides
};

template <class T, class Enable = void>
struct FieldTraits; // specialise: static std::shared_ptr<const FieldCodec> codec();

template <class T>
std::shared_ptr<const FieldCodec> codecFor() {
    return FieldTraits<T>::codec();
}

// --- plain values

template <class T>
class ValueCodec final : public FieldCodec {
public:
    using Check = bool (*)(const JsonNode&, T&);
    ValueCodec(std::string expectedText, Check check) : m_expected(std::move(expectedText)), m_check(check) {}
    std::string expected() const override { return m_expected; }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        T v{};
        if (m_check(value, v))
            *static_cast<T*>(field) = std::move(v);
        else
            ctx.expected(value, *this);
    }

private:
    std::string m_expected;
    Check m_check;
};

template <>
struct FieldTraits<bool> {
    static std::shared_ptr<const FieldCodec> codec();
};
template <>
struct FieldTraits<int> {
    static std::shared_ptr<const FieldCodec> codec();
};
template <>
struct FieldTraits<float> {
    static std::shared_ptr<const FieldCodec> codec();
};
template <>
struct FieldTraits<std::string> {
    static std::shared_ptr<const FieldCodec> codec();
};
template <>
struct FieldTraits<Vec2> {
    static std::shared_ptr<const FieldCodec> codec();
};
template <>
struct FieldTraits<Vec3> {
    static std::shared_ptr<const FieldCodec> codec();
};
template <>
struct FieldTraits<Vec4> {
    static std::shared_ptr<const FieldCodec> codec();
};
template <>
struct FieldTraits<Quat> {
    static std::shared_ptr<const FieldCodec> codec();
};
template <>
struct FieldTraits<Color> {
    static std::shared_ptr<const FieldCodec> codec();
};

// --- limits: a field whose numbers have a sane range beyond "finite and not huge"

struct FieldLimit {
    double min = -kMaxContentNumber;
    double max = kMaxContentNumber;
    bool minExclusive = false;
    // "above 0", "0 or more", "from 0 to 1"
    std::string describe() const;
    bool admits(double v) const { return (minExclusive ? v > min : v >= min) && v <= max; }
};
inline FieldLimit above(double min) { return {min, kMaxContentNumber, true}; }
inline FieldLimit atLeast(double min) { return {min, kMaxContentNumber, false}; }
inline FieldLimit within(double min, double max) { return {min, max, false}; }

// Checks every number of the value (a scalar, a vector, a list) against the limit before the
// field's own codec reads it.
class LimitedCodec final : public FieldCodec {
public:
    LimitedCodec(std::shared_ptr<const FieldCodec> inner, FieldLimit limit)
        : m_inner(std::move(inner)), m_limit(limit) {}
    std::string expected() const override { return m_inner->expected() + ", " + m_limit.describe(); }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override;

private:
    std::shared_ptr<const FieldCodec> m_inner;
    FieldLimit m_limit;
};

struct Required {};
inline constexpr Required required{};

// A string field that names a content file ("" for none): a name that could lead outside the
// content folder is refused at load (see unsafeNameReason in platform/core/files.h).
struct ContentFile {};
inline constexpr ContentFile contentFile{};

class ContentFileCodec final : public FieldCodec {
public:
    explicit ContentFileCodec(std::shared_ptr<const FieldCodec> inner) : m_inner(std::move(inner)) {}
    std::string expected() const override { return m_inner->expected() + " naming a file inside the content folder"; }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override;

private:
    std::shared_ptr<const FieldCodec> m_inner;
};

// A whole number no two components of the class may share within one scene (a door's id).
struct UniqueInScene {};
inline constexpr UniqueInScene uniqueInScene{};

// --- references

std::string componentDisplayName(const std::type_info& type);
// Parses "@id"; false for anything else.
bool parseReference(const JsonNode& value, std::string& id);

template <class T>
class RefCodec final : public FieldCodec {
public:
    std::string expected() const override {
        if constexpr (std::is_same_v<T, GameObject>)
            return "a reference (\"@id\") to an object";
        else if constexpr (std::is_same_v<T, Transform>)
            return "a reference (\"@id\") to an object";
        else
            return "a reference (\"@id\") to an object with " + componentDisplayName(typeid(T));
    }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        auto* ref = static_cast<Ref<T>*>(field);
        if (value.isNull()) {
            *ref = nullptr;
            return;
        }
        std::string id;
        if (!parseReference(value, id)) return ctx.expected(value, *this);
        ctx.deferReference(value, id, ref, [ref](GameObject& object) -> std::string {
            if constexpr (std::is_same_v<T, GameObject>) {
                *ref = Ref<GameObject>(object);
            } else if constexpr (std::is_same_v<T, Transform>) {
                *ref = Ref<Transform>(object.transform());
            } else {
                T* component = object.tryGetComponent<T>();
                if (!component)
                    return "object \"" + object.name() + "\" has no " + componentDisplayName(typeid(T)) +
                           " component";
                *ref = Ref<T>(*component);
            }
            return {};
        });
    }
};

// An object reference that needs a component on the object it names, for a field typed
// Ref<GameObject> because the game reads more than one component of it:
// `.field("player", &Crosshair::player, engine::objectWith<FirstPersonController>())`.
struct ObjectWith {
    const std::type_info* type;
    bool (*has)(const GameObject&);
};
template <class C>
ObjectWith objectWith() {
    return {&typeid(C), [](const GameObject& o) { return o.tryGetComponent<C>() != nullptr; }};
}

class ObjectWithCodec final : public FieldCodec {
public:
    explicit ObjectWithCodec(ObjectWith need) : m_need(need) {}
    std::string expected() const override {
        return "a reference (\"@id\") to an object with " + componentDisplayName(*m_need.type);
    }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        auto* ref = static_cast<Ref<GameObject>*>(field);
        if (value.isNull()) {
            *ref = nullptr;
            return;
        }
        std::string id;
        if (!parseReference(value, id)) return ctx.expected(value, *this);
        ctx.deferReference(value, id, ref, [ref, need = m_need](GameObject& object) -> std::string {
            if (!need.has(object))
                return "object \"" + object.name() + "\" has no " + componentDisplayName(*need.type) + " component";
            *ref = Ref<GameObject>(object);
            return {};
        });
    }

private:
    ObjectWith m_need;
};

template <class T>
struct FieldTraits<Ref<T>> {
    static std::shared_ptr<const FieldCodec> codec() {
        static auto c = std::make_shared<RefCodec<T>>();
        return c;
    }
};

// --- lists

template <class T>
class ListCodec final : public FieldCodec {
public:
    std::string expected() const override { return "a list of " + codecFor<T>()->expected(); }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        if (!value.isArray()) return ctx.expected(value, *this);
        auto* list = static_cast<std::vector<T>*>(field);
        if (ctx.overriding && !list->empty()) ctx.forgetReferencesInto(list->data(), list->data() + list->size());
        list->clear();
        list->resize(value.items.size());
        const auto element = codecFor<T>();
        const std::string fieldName = ctx.field;
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            ctx.field = fieldName + "[" + std::to_string(i) + "]";
            element->read(value.items[i], &(*list)[i], ctx);
        }
        ctx.field = fieldName;
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static std::shared_ptr<const FieldCodec> codec() {
        static auto c = std::make_shared<ListCodec<T>>();
        return c;
    }
};

// std::vector<bool> packs its elements, so it gets a codec of its own: a list of true/false.
template <>
struct FieldTraits<std::vector<bool>> {
    static std::shared_ptr<const FieldCodec> codec();
};

// --- enums: specialise EnumNames<E> with `static constexpr std::pair<const char*, E> values[]`

template <class E>
struct EnumNames;

template <class E>
class EnumCodec final : public FieldCodec {
public:
    std::string expected() const override {
        std::string names;
        for (const auto& [name, v] : EnumNames<E>::values) names += (names.empty() ? "" : ", ") + std::string(name);
        return "one of " + names;
    }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        if (value.isString())
            for (const auto& [name, v] : EnumNames<E>::values)
                if (value.string == name) {
                    *static_cast<E*>(field) = v;
                    return;
                }
        ctx.expected(value, *this);
    }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::shared_ptr<const FieldCodec> codec() {
        static auto c = std::make_shared<EnumCodec<E>>();
        return c;
    }
};

} // namespace engine
