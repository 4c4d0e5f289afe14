#pragma once
// The object-search and time-text operations that Utils and GameHelper both offer. They live
// here once; each class answers through them, so the two can never drift apart.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

namespace whirlix::tree {

// The first object below `node` named `name` (children before their own descendants, earlier
// siblings and their subtrees before later ones), else `node` itself when it has that name,
// else null. Names compare exactly.
engine::Transform* FindTransform(engine::Transform& node, std::string_view name);

// Every object named `name` in `node`'s tree, `node` included, depth-first with each object
// before its descendants; none (not an empty list) when nothing matches.
std::optional<std::vector<engine::Transform*>> FindTransforms(engine::Transform& node,
                                                              std::string_view name);

// "MM:SS.hh": minutes modulo 60 (hours are dropped), seconds and hundredths, each two digits,
// from the time rounded to whole milliseconds (halves away from zero). Any finite time, however
// large, gives its time within the hour; NaN and the infinities give "--:--.--".
std::string TimeToString(float seconds);

}  // namespace whirlix::tree
