#pragma once
// Property sets of the OpenFX test host: typed, named values with a dimension, and the record of
// every value the plug-in wrote.
//
// A set is created from a list of the properties its kind holds (with their types, dimensions and
// initial values); the plug-in can neither add a property (kOfxStatErrUnknown) nor write a value of
// another type (kOfxStatErrValue). Fixed-dimension properties refuse indices past their
// dimension, variable ones grow by one at their end (kOfxStatErrBadIndex otherwise). Every write
// through the property suite is recorded in the owning host's log under the set's name.
#include <map>
#include <string>
#include <vector>

#include "OpenFX.h"

namespace ofxhost {

class Host;

enum class PropType { String, Int, Double, Pointer };

struct PropValue {
    std::string s;
    int i = 0;
    double d = 0.0;
    void* p = nullptr;
};

struct Property {
    PropType type = PropType::String;
    int dimension = 1;  // 0: variable
    std::vector<PropValue> values;
};

// One property of a set kind: name, type, dimension (0 variable), initial value of each index.
struct PropSpec {
    const char* name;
    PropType type;
    int dimension;
    const char* initial;  // text of the initial value ("" for none); used for every index
};

// One write of the plug-in, as recorded.
struct PropWrite {
    std::string set;
    std::string property;
    int index = 0;
    PropType type = PropType::String;
    PropValue value;
};

class PropertySet {
public:
    static constexpr unsigned kMagic = 0x0F0E0D0Cu;

    PropertySet(Host* host, std::string name, const std::vector<PropSpec>& specs);

    OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
    static PropertySet* from(OfxPropertySetHandle handle);
    const std::string& name() const { return name_; }

    // Host-side access (not recorded, no type checks beyond the stored type).
    void add(const char* name, PropType type, int dimension);
    void setString(const std::string& name, const std::string& value, int index = 0);
    void setInt(const std::string& name, int value, int index = 0);
    void setDouble(const std::string& name, double value, int index = 0);
    void setPointer(const std::string& name, void* value, int index = 0);
    bool has(const std::string& name) const { return props_.count(name) != 0; }
    const Property* find(const std::string& name) const;
    std::string getString(const std::string& name, int index = 0) const;
    int getInt(const std::string& name, int index = 0) const;
    double getDouble(const std::string& name, int index = 0) const;
    void* getPointer(const std::string& name, int index = 0) const;
    int dimension(const std::string& name) const;
    // Copies every property this set shares with `other` (values and dimensions).
    void copyFrom(const PropertySet& other);

    // Suite-side access.
    OfxStatus write(const char* name, int index, PropType type, const PropValue& value, bool record);
    OfxStatus read(const char* name, int index, PropType type, PropValue& value) const;
    OfxStatus reset(const char* name);
    OfxStatus getDimension(const char* name, int* count) const;

private:
    unsigned magic_ = kMagic;
    Host* host_;
    std::string name_;
    std::map<std::string, Property> props_;
    std::map<std::string, std::vector<PropValue>> initial_;
};

// The property lists of each kind of set.
const std::vector<PropSpec>& hostProps();
const std::vector<PropSpec>& effectDescriptorProps();
const std::vector<PropSpec>& effectInstanceProps();
const std::vector<PropSpec>& clipDescriptorProps();
const std::vector<PropSpec>& clipInstanceProps();
const std::vector<PropSpec>& imageProps();
// The parameter properties of one parameter type (kOfxParamType...); empty for a type the host
// does not offer.
std::vector<PropSpec> paramProps(const std::string& type);

}  // namespace ofxhost
