/*
 * Keeps typed property values in a map and answers each access with an OFX status code. write and
 * read do the checking for name, type and index; the typed setters and getters are thin wrappers
 * over them that drop the status. Each property has a second copy of its starting values in
 * initial_, filled at the same time as props_, and reset copies from there. The second half holds
 * the tables that say which properties a host, effect, clip, image or parameter set starts with,
 * and the constructor turns such a table into live values.
 */
#include "PropertySet.h"

#include <cstdlib>

#include "Host.h"

namespace ofxhost {
namespace {

// Turns the text of a table row into a value, filling just the member that belongs to the type;
// the other members keep their zero defaults. An empty text gives 0 for Int and 0.0 for Double,
// because atoi and atof return zero when there is no number to parse. For Pointer the text is
// ignored and the value stays null.
PropValue parseInitial(PropType type, const char* text) {
    PropValue value;
    switch (type) {
        case PropType::String:
            value.s = text;
            break;
        case PropType::Int:
            value.i = std::atoi(text);
            break;
        case PropType::Double:
            value.d = std::atof(text);
            break;
        case PropType::Pointer:
            break;
    }
    return value;
}

}  // namespace

// Builds every property of the set from its table row. A row {name, Double, 2, "0"} becomes two
// values of 0.0, while a row with dimension 0 starts with no values, so its initial text has no
// effect. If a name occurs twice in the list, the later row replaces the earlier one.
PropertySet::PropertySet(Host* host, std::string name, const std::vector<PropSpec>& specs)
    : host_(host), name_(std::move(name)) {
    for (const PropSpec& spec : specs) {
        Property property;
        property.type = spec.type;
        property.dimension = spec.dimension;
        const int count = spec.dimension == 0 ? 0 : spec.dimension;
        property.values.assign(static_cast<std::size_t>(count), parseInitial(spec.type, spec.initial));
        // The copy for reset must be taken before the next line, which moves the property and its
        // values away.
        initial_[spec.name] = property.values;
        props_[spec.name] = std::move(property);
    }
}

// Turns an opaque handle back into the set it was made from. A null handle or one whose magic_
// differs gives nullptr, which the suite functions report as kOfxStatErrBadHandle. The check reads
// memory through the handle, so the handle must point at readable storage.
PropertySet* PropertySet::from(OfxPropertySetHandle handle) {
    auto* set = reinterpret_cast<PropertySet*>(handle);
    return set != nullptr && set->magic_ == kMagic ? set : nullptr;
}

// Adds a property outside the table given to the constructor. Its values start as empty string,
// zero and null, and reset returns to those. Adding an existing name replaces its type, dimension
// and values. With dimension 0 the property starts empty and can grow through write.
void PropertySet::add(const char* name, PropType type, int dimension) {
    Property property;
    property.type = type;
    property.dimension = dimension;
    property.values.resize(static_cast<std::size_t>(dimension));
    initial_[name] = property.values;
    props_[name] = std::move(property);
}

// The four setters pass record as false, so host-side changes stay out of the log of plug-in
// writes. The status of write is dropped: an unknown name, another type or a bad index leaves the
// set as it was, without a signal to the caller.
void PropertySet::setString(const std::string& name, const std::string& value, int index) {
    PropValue v;
    v.s = value;
    write(name.c_str(), index, PropType::String, v, false);
}
void PropertySet::setInt(const std::string& name, int value, int index) {
    PropValue v;
    v.i = value;
    write(name.c_str(), index, PropType::Int, v, false);
}
void PropertySet::setDouble(const std::string& name, double value, int index) {
    PropValue v;
    v.d = value;
    write(name.c_str(), index, PropType::Double, v, false);
}
void PropertySet::setPointer(const std::string& name, void* value, int index) {
    PropValue v;
    v.p = value;
    write(name.c_str(), index, PropType::Pointer, v, false);
}

// Returns nullptr for an unknown name. The pointer refers to the entry inside the map, and adding
// other properties does not move it, but its values change with later writes.
const Property* PropertySet::find(const std::string& name) const {
    auto found = props_.find(name);
    return found == props_.end() ? nullptr : &found->second;
}

// The getters fall back to an empty value when read fails, so an unknown name, a wrong type or a
// bad index looks the same as a stored empty string, 0, 0.0 or null. Use has or dimension to tell
// these cases apart.
std::string PropertySet::getString(const std::string& name, int index) const {
    PropValue v;
    return read(name.c_str(), index, PropType::String, v) == kOfxStatOK ? v.s : std::string();
}
int PropertySet::getInt(const std::string& name, int index) const {
    PropValue v;
    return read(name.c_str(), index, PropType::Int, v) == kOfxStatOK ? v.i : 0;
}
double PropertySet::getDouble(const std::string& name, int index) const {
    PropValue v;
    return read(name.c_str(), index, PropType::Double, v) == kOfxStatOK ? v.d : 0.0;
}
void* PropertySet::getPointer(const std::string& name, int index) const {
    PropValue v;
    return read(name.c_str(), index, PropType::Pointer, v) == kOfxStatOK ? v.p : nullptr;
}
// Counts the values held now, not the declared dimension: a variable property with three values
// gives 3 and an empty one gives 0. The result -1 is kept for an unknown name.
int PropertySet::dimension(const std::string& name) const {
    const Property* property = find(name);
    return property == nullptr ? -1 : static_cast<int>(property->values.size());
}

// Goes through the properties of this set, so names found only in the other set are not added, and
// a property whose type differs is left alone. The copies in initial_ do not change, so a later
// reset goes back to this set's own starting values rather than the copied ones. Nothing is
// recorded.
void PropertySet::copyFrom(const PropertySet& other) {
    for (auto& [name, property] : props_) {
        const Property* source = other.find(name);
        if (source != nullptr && source->type == property.type) {
            property.values = source->values;
        }
    }
}

// Checks name, existence, type and index in that order, and the first failure decides the status;
// a failed write changes nothing and is not recorded.
OfxStatus PropertySet::write(const char* name, int index, PropType type, const PropValue& value,
                             bool record) {
    if (name == nullptr) {
        return kOfxStatErrValue;
    }
    auto found = props_.find(name);
    if (found == props_.end()) {
        return kOfxStatErrUnknown;
    }
    Property& property = found->second;
    if (property.type != type) {
        return kOfxStatErrValue;
    }
    const auto size = static_cast<int>(property.values.size());
    // With dimension 2, indices 0 and 1 pass and 2 is refused. A variable property holding three
    // values accepts 0 to 3, where 3 appends, and refuses 4, so there are never gaps between
    // values.
    if (index < 0 || (property.dimension != 0 && index >= property.dimension) ||
        (property.dimension == 0 && index > size)) {
        return kOfxStatErrBadIndex;
    }
    // An index equal to the size is the append case of variable properties; indexing there
    // directly would be out of range.
    if (index == size) {
        property.values.push_back(value);
    } else {
        property.values[static_cast<std::size_t>(index)] = value;
    }
    // Recorded after the value is stored, so the log holds successful writes only. A set built
    // with a null host takes writes without logging them.
    if (record && host_ != nullptr) {
        host_->recordWrite({name_, name, index, type, value});
    }
    return kOfxStatOK;
}

// Same order of checks as write, but the index must be below the current size for both kinds of
// property, since reading cannot grow one. On failure value is left untouched, which the getters
// depend on.
OfxStatus PropertySet::read(const char* name, int index, PropType type, PropValue& value) const {
    if (name == nullptr) {
        return kOfxStatErrValue;
    }
    const Property* property = find(name);
    if (property == nullptr) {
        return kOfxStatErrUnknown;
    }
    if (property->type != type) {
        return kOfxStatErrValue;
    }
    if (index < 0 || index >= static_cast<int>(property->values.size())) {
        return kOfxStatErrBadIndex;
    }
    value = property->values[static_cast<std::size_t>(index)];
    return kOfxStatOK;
}

// Restores the starting values: a fixed property gets its initial value at every index again, and
// a variable one becomes empty. A null name is looked up as an empty string. The reset itself is
// not recorded.
OfxStatus PropertySet::reset(const char* name) {
    auto found = props_.find(name != nullptr ? name : "");
    if (found == props_.end()) {
        return kOfxStatErrUnknown;
    }
    // The constructor and add fill both maps under the same names, so this lookup finds an
    // existing entry.
    found->second.values = initial_[found->first];
    return kOfxStatOK;
}

// Reports the current number of values, so a plug-in can see how far a variable property has
// grown. An unknown name takes precedence over a null count when both apply.
OfxStatus PropertySet::getDimension(const char* name, int* count) const {
    const Property* property = find(name != nullptr ? name : "");
    if (property == nullptr || count == nullptr) {
        return property == nullptr ? kOfxStatErrUnknown : kOfxStatErrValue;
    }
    *count = static_cast<int>(property->values.size());
    return kOfxStatOK;
}

namespace {

// Names for the type column of the tables below. A row reads name, type, dimension, initial text.
constexpr PropType S = PropType::String;
constexpr PropType I = PropType::Int;
constexpr PropType D = PropType::Double;
constexpr PropType P = PropType::Pointer;

// Takes the first list by value, so the shared static tables passed in are copied and not extended
// themselves. Order and duplicates are kept; when a set is built from the result, the last row of
// a name wins.
std::vector<PropSpec> join(std::vector<PropSpec> a, const std::vector<PropSpec>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// The table functions returning a reference build their list once, on the first call, and the
// reference stays valid until program exit. Rows with dimension 0, such as the API version and the
// supported contexts here, start empty and have to be filled by writes at index 0, 1 and so on.
const std::vector<PropSpec>& hostProps() {
    static const std::vector<PropSpec> specs = {
        {kOfxPropAPIVersion, I, 0, ""},
        {kOfxPropType, S, 1, kOfxTypeImageEffectHost},
        {kOfxPropName, S, 1, "UNKNOWN"},
        {kOfxPropLabel, S, 1, "UNKNOWN"},
        {kOfxPropVersion, I, 0, ""},
        {kOfxPropVersionLabel, S, 1, ""},
        {kOfxImageEffectHostPropIsBackground, I, 1, "0"},
        {kOfxImageEffectPropSupportsOverlays, I, 1, "1"},
        {kOfxImageEffectPropSupportsMultiResolution, I, 1, "1"},
        {kOfxImageEffectPropSupportsTiles, I, 1, "1"},
        {kOfxImageEffectPropTemporalClipAccess, I, 1, "1"},
        {kOfxImageEffectPropSupportedComponents, S, 0, ""},
        {kOfxImageEffectPropSupportedContexts, S, 0, ""},
        {kOfxImageEffectPropSupportsMultipleClipDepths, I, 1, "1"},
        {kOfxImageEffectPropSupportsMultipleClipPARs, I, 1, "0"},
        {kOfxImageEffectPropSetableFrameRate, I, 1, "0"},
        {kOfxImageEffectPropSetableFielding, I, 1, "0"},
        {kOfxParamHostPropMaxParameters, I, 1, "-1"},
        {kOfxParamHostPropMaxPages, I, 1, "0"},
        {kOfxImageEffectHostPropNativeOrigin, S, 1, kOfxHostNativeOriginBottomLeft},
    };
    return specs;
}

// Contexts and pixel depths start empty, so the first one written at index 0 makes the dimension
// 1, the next at index 1 makes it 2. The overlay pointer starts null.
const std::vector<PropSpec>& effectDescriptorProps() {
    static const std::vector<PropSpec> specs = {
        {kOfxPropType, S, 1, kOfxTypeImageEffect},
        {kOfxPropLabel, S, 1, ""},
        {kOfxPropShortLabel, S, 1, ""},
        {kOfxPropLongLabel, S, 1, ""},
        {kOfxPropVersion, I, 0, ""},
        {kOfxPropVersionLabel, S, 1, ""},
        {kOfxPropPluginDescription, S, 1, ""},
        {kOfxImageEffectPropSupportedContexts, S, 0, ""},
        {kOfxImageEffectPluginPropGrouping, S, 1, ""},
        {kOfxImageEffectPluginPropObsolete, I, 1, "0"},
        {kOfxImageEffectPluginPropSingleInstance, I, 1, "0"},
        {kOfxImageEffectPluginRenderThreadSafety, S, 1, kOfxImageEffectRenderInstanceSafe},
        {kOfxImageEffectPluginPropHostFrameThreading, I, 1, "1"},
        {kOfxImageEffectPluginPropOverlayInteractV1, P, 1, ""},
        {kOfxImageEffectPropSupportsMultiResolution, I, 1, "1"},
        {kOfxImageEffectPropSupportsTiles, I, 1, "1"},
        {kOfxImageEffectPropTemporalClipAccess, I, 1, "0"},
        {kOfxImageEffectPropSupportedPixelDepths, S, 0, ""},
        {kOfxImageEffectPluginPropFieldRenderTwiceAlways, I, 1, "1"},
        {kOfxImageEffectPropSupportsMultipleClipDepths, I, 1, "0"},
        {kOfxImageEffectPropSupportsMultipleClipPARs, I, 1, "0"},
        {kOfxImageEffectPropClipPreferencesSlaveParam, S, 0, ""},
        {kOfxImageEffectPropOpenGLRenderSupported, S, 1, "false"},
        {kOfxPluginPropFilePath, S, 1, ""},
        {kOfxImageEffectPropContext, S, 1, ""},
    };
    return specs;
}

// Rows of dimension 2 repeat their text for both values, so the project size starts as 0, 0. The
// context has dimension 1 here and starts as an empty string.
const std::vector<PropSpec>& effectInstanceProps() {
    static const std::vector<PropSpec> specs = {
        {kOfxPropType, S, 1, kOfxTypeImageEffectInstance},
        {kOfxImageEffectPropContext, S, 1, ""},
        {kOfxPropInstanceData, P, 1, ""},
        {kOfxImageEffectPropProjectSize, D, 2, "0"},
        {kOfxImageEffectPropProjectOffset, D, 2, "0"},
        {kOfxImageEffectPropProjectExtent, D, 2, "0"},
        {kOfxImageEffectPropProjectPixelAspectRatio, D, 1, "1"},
        {kOfxImageEffectInstancePropEffectDuration, D, 1, "0"},
        {kOfxImageEffectInstancePropSequentialRender, I, 1, "0"},
        {kOfxImageEffectPropSupportsTiles, I, 1, "1"},
        {kOfxImageEffectPropOpenGLRenderSupported, S, 1, "false"},
        {kOfxImageEffectPropFrameRate, D, 1, "25"},
        {kOfxPropIsInteractive, I, 1, "0"},
    };
    return specs;
}

// clipDefine builds the set of a new clip from this list.
const std::vector<PropSpec>& clipDescriptorProps() {
    static const std::vector<PropSpec> specs = {
        {kOfxPropType, S, 1, kOfxTypeClip},
        {kOfxPropName, S, 1, ""},
        {kOfxPropLabel, S, 1, ""},
        {kOfxPropShortLabel, S, 1, ""},
        {kOfxPropLongLabel, S, 1, ""},
        {kOfxImageEffectPropSupportedComponents, S, 0, ""},
        {kOfxImageEffectPropTemporalClipAccess, I, 1, "0"},
        {kOfxImageClipPropOptional, I, 1, "0"},
        {kOfxImageClipPropFieldExtraction, S, 1, kOfxImageFieldDoubled},
        {kOfxImageClipPropIsMask, I, 1, "0"},
        {kOfxImageEffectPropSupportsTiles, I, 1, "1"},
    };
    return specs;
}

// Contains all rows of the clip descriptor first, so copyFrom on an instance set can take over
// every descriptor property. A row added to the descriptor list therefore shows up here too.
const std::vector<PropSpec>& clipInstanceProps() {
    static const std::vector<PropSpec> specs =
        join(clipDescriptorProps(), {
                                        {kOfxImageEffectPropPixelDepth, S, 1, kOfxBitDepthNone},
                                        {kOfxImageEffectPropComponents, S, 1, kOfxImageComponentNone},
                                        {kOfxImageClipPropUnmappedPixelDepth, S, 1, kOfxBitDepthNone},
                                        {kOfxImageClipPropUnmappedComponents, S, 1, kOfxImageComponentNone},
                                        {kOfxImageEffectPropPreMultiplication, S, 1, kOfxImagePreMultiplied},
                                        {kOfxImagePropPixelAspectRatio, D, 1, "1"},
                                        {kOfxImageEffectPropFrameRate, D, 1, "25"},
                                        {kOfxImageEffectPropFrameRange, D, 2, "0"},
                                        {kOfxImageClipPropFieldOrder, S, 1, kOfxImageFieldNone},
                                        {kOfxImageClipPropConnected, I, 1, "1"},
                                        {kOfxImageEffectPropUnmappedFrameRange, D, 2, "0"},
                                        {kOfxImageEffectPropUnmappedFrameRate, D, 1, "25"},
                                        {kOfxImageClipPropContinuousSamples, I, 1, "0"},
                                    });
    return specs;
}

// Until values are set, the data pointer is null, row bytes are 0 and both rectangles are four
// zeros; the render scale starts as 1, 1.
const std::vector<PropSpec>& imageProps() {
    static const std::vector<PropSpec> specs = {
        {kOfxPropType, S, 1, kOfxTypeImage},
        {kOfxImageEffectPropPixelDepth, S, 1, kOfxBitDepthNone},
        {kOfxImageEffectPropComponents, S, 1, kOfxImageComponentNone},
        {kOfxImageEffectPropPreMultiplication, S, 1, kOfxImagePreMultiplied},
        {kOfxImageEffectPropRenderScale, D, 2, "1"},
        {kOfxImagePropPixelAspectRatio, D, 1, "1"},
        {kOfxImagePropData, P, 1, ""},
        {kOfxImagePropBounds, I, 4, "0"},
        {kOfxImagePropRegionOfDefinition, I, 4, "0"},
        {kOfxImagePropRowBytes, I, 1, "0"},
        {kOfxImagePropField, S, 1, kOfxImageFieldNone},
        {kOfxImagePropUniqueIdentifier, S, 1, ""},
    };
    return specs;
}

// Assembles a new list on each call from shared blocks plus the rows peculiar to the type.
// paramDefine takes an empty result as a type it must refuse, so a new parameter type needs a
// branch here.
std::vector<PropSpec> paramProps(const std::string& type) {
    const std::vector<PropSpec> common = {
        {kOfxPropType, S, 1, kOfxTypeParameter},
        {kOfxPropName, S, 1, ""},
        {kOfxPropLabel, S, 1, ""},
        {kOfxPropShortLabel, S, 1, ""},
        {kOfxPropLongLabel, S, 1, ""},
        {kOfxParamPropType, S, 1, ""},
        {kOfxParamPropSecret, I, 1, "0"},
        {kOfxParamPropHint, S, 1, ""},
        {kOfxParamPropScriptName, S, 1, ""},
        {kOfxParamPropParent, S, 1, ""},
        {kOfxParamPropEnabled, I, 1, "1"},
        {kOfxParamPropDataPtr, P, 1, ""},
        {kOfxPropIcon, S, 2, ""},
    };
    // Rows for parameters that hold a value. The type argument applies to the default only, which
    // must match how the value is stored: Boolean and Choice use Int.
    const auto value = [](PropType t, const char* initial) {
        return std::vector<PropSpec>{
            {kOfxParamPropDefault, t, 1, initial},
            {kOfxParamPropAnimates, I, 1, "1"},
            {kOfxParamPropIsAnimating, I, 1, "0"},
            {kOfxParamPropIsAutoKeying, I, 1, "0"},
            {kOfxParamPropPersistant, I, 1, "1"},
            {kOfxParamPropEvaluateOnChange, I, 1, "1"},
            {kOfxParamPropPluginMayWrite, I, 1, "0"},
            {kOfxParamPropCanUndo, I, 1, "1"},
            {kOfxParamPropCacheInvalidation, S, 1, "OfxParamInvalidateValueChange"},
        };
    };
    // The same two texts serve as the hard limits and the display limits, so both ranges start out
    // equal.
    const auto numeric = [](PropType t, const char* low, const char* high) {
        return std::vector<PropSpec>{{kOfxParamPropMin, t, 1, low},
                                     {kOfxParamPropMax, t, 1, high},
                                     {kOfxParamPropDisplayMin, t, 1, low},
                                     {kOfxParamPropDisplayMax, t, 1, high}};
    };
    if (type == kOfxParamTypeInteger) {
        // The texts are the limits of a 32-bit int, so atoi can still represent them.
        return join(join(common, value(I, "0")), numeric(I, "-2147483648", "2147483647"));
    }
    if (type == kOfxParamTypeDouble) {
        return join(join(join(common, value(D, "0")), numeric(D, "-1e300", "1e300")),
                    {{kOfxParamPropIncrement, D, 1, "1"},
                     {kOfxParamPropDigits, I, 1, "2"},
                     {kOfxParamPropShowTimeMarker, I, 1, "0"},
                     {kOfxParamPropDoubleType, S, 1, kOfxParamDoubleTypePlain}});
    }
    if (type == kOfxParamTypeBoolean) {
        return join(common, value(I, "0"));
    }
    if (type == kOfxParamTypeChoice) {
        // Options and their order start empty and grow one at a time; the default 0 is an index.
        return join(join(common, value(I, "0")),
                    {{kOfxParamPropChoiceOption, S, 0, ""}, {kOfxParamPropChoiceOrder, I, 0, ""}});
    }
    if (type == kOfxParamTypePushButton) {
        // A push button holds no value, so it has no default, animation or undo rows, and writing
        // one of these gives kOfxStatErrUnknown.
        return common;
    }
    if (type == kOfxParamTypeGroup) {
        return join(common, {{kOfxParamPropGroupOpen, I, 1, "1"}});
    }
    return {};
}

}  // namespace ofxhost
