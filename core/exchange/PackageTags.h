#pragma once

#include <cstddef>
#include <cstdint>

// The record tags of an experiment package (version 2) and of the older
// records an import still understands.
namespace packagetag {

inline constexpr char kMagic[] = "EXPERIMENT";
inline constexpr int32_t kVersion = 2;

// Head and metadata.
inline constexpr uint8_t kVersionTag = '!';
inline constexpr uint8_t kName = '"';
inline constexpr uint8_t kAnnotation = '#';
inline constexpr uint8_t kMetadataKeys = '{';
inline constexpr uint8_t kExperimentAnnotations = '|';

// Superspots.
inline constexpr uint8_t kSuperSpotName = '_';
// Every package written so far carries the URL under '`' and the comment
// under 'a' (older readers took them the other way round and swapped them).
inline constexpr uint8_t kSuperSpotUrl = '`';
inline constexpr uint8_t kSuperSpotComment = 'a';
inline constexpr uint8_t kSuperSpotAnnotations = '}';
inline constexpr uint8_t kSuperSpot = '^';

// Groups.
inline constexpr uint8_t kGroupPosition = '$';
inline constexpr uint8_t kGroupName = '%';
inline constexpr uint8_t kGroupColour = 'p';
inline constexpr uint8_t kGroupAnnotation = '&';
inline constexpr uint8_t kGroupAnnotations = '~';
inline constexpr uint8_t kGroupId = 'q';

// Gels.
inline constexpr uint8_t kGelFile = '\'';
inline constexpr uint8_t kGelTime = '>';
inline constexpr uint8_t kGelAnnotation = '(';
inline constexpr uint8_t kGelTechNotes = 'K';
inline constexpr uint8_t kGelAverage = '/';
inline constexpr uint8_t kGelAnnotations = 0x7F;
inline constexpr uint8_t kGelId = 'W';
inline constexpr uint8_t kSpotSuperSpot = ']';
inline constexpr uint8_t kSpot = '1';

// Object-info dumps: experiment and analysis sets / gel.
inline constexpr uint8_t kDumpEntity = 'v';
inline constexpr uint8_t kDumpEnd = 'x';
inline constexpr uint8_t kValueStart = 'b', kGelValueStart = 'g';
inline constexpr uint8_t kValueObject = 'w';
inline constexpr uint8_t kValueText = 'e', kGelValueText = 'j';
inline constexpr uint8_t kValueReal = 'f', kGelValueReal = 'k';
inline constexpr uint8_t kValueInteger = 't', kGelValueInteger = 'u';
inline constexpr uint8_t kValueParent = 'c', kGelValueParent = 'h';
inline constexpr uint8_t kValueKey = 'd', kGelValueKey = 'i';

// Matches.
inline constexpr uint8_t kMatchGroupA = 'r';
inline constexpr uint8_t kMatchGelA = 'X';
inline constexpr uint8_t kMatchGroupB = 's';
inline constexpr uint8_t kMatchGelB = 'Y';
inline constexpr uint8_t kVectorKind = 'J';
inline constexpr uint8_t kVectorSpotA = '7';
inline constexpr uint8_t kVectorSpotB = '8';
inline constexpr uint8_t kMeshRows = '9';
inline constexpr uint8_t kMeshColumns = ':';
inline constexpr uint8_t kForwardMesh = ';';
inline constexpr uint8_t kInverseMesh = '<';
inline constexpr uint8_t kMatchEnd = 'o';
inline constexpr std::size_t kMeshNodeBytes = 32;

// Analysis sets.
inline constexpr uint8_t kSetId = 'l';
inline constexpr uint8_t kSetMember = 'n';
inline constexpr uint8_t kSetAddedEnd = 'y';
inline constexpr uint8_t kSetRemovedEnd = 'z';

// Records of older packages.
inline constexpr uint8_t kLegacySetName = 'm';
inline constexpr uint8_t kLegacyMatchFileA = '5';
inline constexpr uint8_t kLegacyMatchFileB = '6';
inline constexpr uint8_t kLegacySpotAnnotation = '2';
inline constexpr uint8_t kLegacyFourierOrder = '0';
inline constexpr uint8_t kLegacyFourierShape = '3';

}  // namespace packagetag
