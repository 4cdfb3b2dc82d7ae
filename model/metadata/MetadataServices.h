#pragma once

class MetadataKeyIndex;

// Installs what the core asks of the metadata layer: the superspot texts
// (SuperSpotMetadata, whose SetValues only fills the cache) and superspot
// loading services, the sink of old free-text annotations (they become
// "Description" annotations), the metadata of experiment packages and their
// XML export, and ClearMetadataCaches as the database manager's connection
// reset hook. Called once at start-up; tests call it too.
void InstallMetadataServices();
// Removes them again (tests).
void UninstallMetadataServices();

// The key index the experiment search files annotation values under.
MetadataKeyIndex& GetMetadataKeyIndex();
