#pragma once
// Registering a component class: its fields (in declared order) and its operations callable by
// name. Beside the class definition, in its .cpp:
//
//   void Fade::describe(engine::ClassBuilder<Fade>& c) {
//       c.field("fadeimage", &Fade::fadeimage)
//        .field("duration", &Fade::duration)
//        .method("Faden", &Fade::Faden);
//   }
//   LAB_COMPONENT(Fade);
//
// Value structs owned by a component (MouseLook) describe themselves the same way with a
// FieldList and can then be fields of their own.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/core/class_info.h"
#include "platform/core/component.h"
#include "platform/scene/field_codec.h"

namespace engine {

template <class S>
class FieldList {
public:
    explicit FieldList(std::vector<FieldInfo>& fields) : m_fields(fields) {}

    template <class M, class B>
    FieldList& field(std::string name, M B::*member) {
        static_assert(std::is_base_of_v<B, S>, "the member must belong to the class or one of its bases");
        m_fields.push_back({std::move(name), codecFor<M>(), [member](void* object) -> void* {
                                S* self;
                                // A component must arrive as a void* made from a Component*: a
                                // cast back from void* has to name the type it came from, and the
                                // Component part need not sit at the start of S. A struct arrives
                                // as a plain S*.
                                if constexpr (std::is_base_of_v<Component, S>)
                                    self = static_cast<S*>(static_cast<Component*>(object));
                                else
                                    self = static_cast<S*>(object);
                                return &(self->*member);
                            }});
        return *this;
    }
    // A field whose numbers must also keep within `limit`.
    template <class M, class B>
    FieldList& field(std::string name, M B::*member, FieldLimit limit) {
        field(std::move(name), member);
        // The overload above has just appended the entry, so back() is this field. The codec is
        // wrapped rather than changed, because other fields of the same type share it.
        m_fields.back().codec = std::make_shared<LimitedCodec>(m_fields.back().codec, limit);
        return *this;
    }

    // A field scene data must set: a description without it is refused at load.
    template <class M, class B>
    FieldList& field(std::string name, M B::*member, Required) {
        field(std::move(name), member);
        m_fields.back().required = true;
        return *this;
    }

    // A string field naming a content file.
    template <class M, class B>
    FieldList& field(std::string name, M B::*member, ContentFile) {
        field(std::move(name), member);
        m_fields.back().codec = std::make_shared<ContentFileCodec>(m_fields.back().codec);
        return *this;
    }

    template <class B>
    FieldList& field(std::string name, int B::*member, FieldLimit limit, UniqueInScene) {
        field(std::move(name), member, limit);
        m_fields.back().uniqueKey = [address = m_fields.back().address](void* object) {
            return std::to_string(*static_cast<const int*>(address(object)));
        };
        return *this;
    }

    // An object reference the loader accepts only for an object with the component `need` names.
    template <class B>
    FieldList& field(std::string name, Ref<GameObject> B::*member, ObjectWith need) {
        field(std::move(name), member);
        m_fields.back().codec = std::make_shared<ObjectWithCodec>(need);
        return *this;
    }

protected:
    std::vector<FieldInfo>& m_fields;
};

// Decay strips const and references, so a const std::string& parameter counts as String.
template <class P>
constexpr ParamKind paramKindOf() {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, bool>) return ParamKind::Bool;
    else if constexpr (std::is_same_v<D, int>) return ParamKind::Int;
    else if constexpr (std::is_same_v<D, float>) return ParamKind::Float;
    else if constexpr (std::is_same_v<D, std::string>) return ParamKind::String;
    else static_assert(sizeof(P) == 0, "operations called by name take bool, int, float or std::string");
}

template <class P>
std::decay_t<P> valueAs(const Value& v) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, bool>) return valueAsBool(v);
    else if constexpr (std::is_same_v<D, int>) return valueAsInt(v);
    else if constexpr (std::is_same_v<D, float>) return valueAsFloat(v);
    else return valueAsString(v);
}

template <class T>
class ClassBuilder : public FieldList<T> {
public:
    explicit ClassBuilder(ClassInfo& info) : FieldList<T>(info.fields), m_info(info) {}

    template <class M, class B>
    ClassBuilder& field(std::string name, M B::*member) {
        FieldList<T>::field(std::move(name), member);
        return *this;
    }
    template <class M, class B>
    ClassBuilder& field(std::string name, M B::*member, FieldLimit limit) {
        FieldList<T>::field(std::move(name), member, limit);
        return *this;
    }
    template <class M, class B>
    ClassBuilder& field(std::string name, M B::*member, Required) {
        FieldList<T>::field(std::move(name), member, required);
        return *this;
    }
    template <class M, class B>
    ClassBuilder& field(std::string name, M B::*member, ContentFile) {
        FieldList<T>::field(std::move(name), member, contentFile);
        return *this;
    }

    template <class B>
    ClassBuilder& field(std::string name, int B::*member, FieldLimit limit, UniqueInScene unique) {
        FieldList<T>::field(std::move(name), member, limit, unique);
        return *this;
    }
    template <class B>
    ClassBuilder& field(std::string name, Ref<GameObject> B::*member, ObjectWith need) {
        FieldList<T>::field(std::move(name), member, need);
        return *this;
    }
    // One per object: the loader refuses a second on the same object.
    ClassBuilder& single() {
        m_info.single = true;
        return *this;
    }
    // One in the whole world: a scene holding a second, or loaded while another scene holds
    // one, is refused.
    ClassBuilder& onePerWorld() {
        m_info.single = m_info.onePerWorld = true;
        return *this;
    }

    // An operation that buttons, animation events or startRoutine(name) may call: no
    // argument or one bool, int, float or string; a routine operation is started.
    template <class B, class R, class... A>
    ClassBuilder& method(std::string name, R (B::*fn)(A...)) {
        static_assert(std::is_base_of_v<B, T>);
        static_assert(sizeof...(A) <= 1, "operations called by name take at most one argument");
        static_assert(std::is_void_v<R> || std::is_same_v<R, Routine>);
        MethodInfo m;
        m.name = std::move(name);
        m.isRoutine = std::is_same_v<R, Routine>;
        if constexpr (sizeof...(A) == 1) m.param = paramKindOf<A...>();
        // Hides T and the argument type from the caller. The cast to T is unchecked, so the
        // component passed in must be a T or derived from it.
        m.call = [fn](Component& c, const Value& v) -> std::optional<Routine> {
            T& self = static_cast<T&>(c);
            if constexpr (std::is_same_v<R, Routine>) {
                if constexpr (sizeof...(A) == 0) return (self.*fn)();
                else return (self.*fn)(valueAs<A...>(v));
            } else {
                if constexpr (sizeof...(A) == 0) (self.*fn)();
                else (self.*fn)(valueAs<A...>(v));
                (void)v;
                // Tells the caller that the method has already finished and left no routine to
                // run.
                return std::nullopt;
            }
        };
        m_info.methods.push_back(std::move(m));
        return *this;
    }

private:
    ClassInfo& m_info;
};

template <class T>
bool registerComponent(const char* name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->type = typeid(T);
    info->hooks = hooksOf<T>();
    // The create function outlives info, which is moved away below. Moving a unique_ptr leaves the
    // object in place, so raw stays valid while the registry keeps it.
    ClassInfo* raw = info.get();
    // An abstract class gets no create function, but its fields and methods are still registered.
    if constexpr (!std::is_abstract_v<T>) {
        raw->create = [raw]() -> std::unique_ptr<Component> {
            auto c = std::make_unique<T>();
            setComponentClass(*c, raw, raw->hooks);
            return c;
        };
    }
    if constexpr (requires(ClassBuilder<T>& b) { T::describe(b); }) {
        ClassBuilder<T> builder(*raw);
        T::describe(builder);
    }
    // Added last, so that a lookup cannot find a half-filled entry.
    ClassRegistry::global().add(std::move(info));
    return true;
}

// Value structs with `static void describe(FieldList<S>&)` are fields too.
template <class S>
class StructCodec final : public FieldCodec {
public:
    StructCodec() {
        FieldList<S> list(m_fields);
        S::describe(list);
    }
    std::string expected() const override { return "an object with the fields of " + m_name(); }
    // Keys missing from the object leave their members as they were. An unknown key is reported
    // and reading goes on, so one pass can find several mistakes. Meanwhile ctx.field holds the
    // path: key "speed" inside field "look" gives "look.speed". The outer name is put back at the
    // end, so that later errors are not filed under this member.
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        if (!value.isObject()) return ctx.expected(value, *this);
        const std::string outer = ctx.field;
        for (const auto& [key, v] : value.members) {
            ctx.field = outer + "." + key;
            const FieldInfo* f = nullptr;
            for (const auto& candidate : m_fields)
                if (candidate.name == key) f = &candidate;
            if (!f)
                ctx.error(v, "unknown field");
            else
                f->codec->read(v, f->address(field), ctx);
        }
        ctx.field = outer;
    }

private:
    static std::string m_name() { return componentDisplayName(typeid(S)); }
    std::vector<FieldInfo> m_fields;
};

// Components are shut out because their address functions expect a Component*, while StructCodec
// passes the struct's own address.
template <class S>
concept DescribedStruct = !std::is_base_of_v<Component, S> && requires(FieldList<S>& f) { S::describe(f); };

template <class S>
struct FieldTraits<S, std::enable_if_t<DescribedStruct<S>>> {
    static std::shared_ptr<const FieldCodec> codec() {
        static auto c = std::make_shared<StructCodec<S>>();
        return c;
    }
};

} // namespace engine

// Registers a component class; write it once, in the class's .cpp, in the class's namespace.
#define LAB_COMPONENT(Type) \
    [[maybe_unused]] static const bool lab_component_registered_##Type = ::engine::registerComponent<Type>(#Type)
