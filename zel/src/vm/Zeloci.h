// The database client interface as the database keywords use it: the calls,
// their argument lists and the numbers they pass, declared here by this
// program. A client library that exports these functions under these names
// (the usual call-interface client, or the embedded SQLite client built with
// this program) is loaded by name at run time; nothing links against it.
//
// Handles and descriptors are opaque pointers. Integer widths follow the
// interface's conventions: status words are int, sizes and modes unsigned
// 32-bit, data types and lengths unsigned 16-bit, indicators signed 16-bit.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

namespace zeloci {

using Status = int;

// Status words.
constexpr Status Success = 0;
constexpr Status SuccessWithInfo = 1;
constexpr Status NoData = 100;
constexpr Status Error = -1;
constexpr Status InvalidHandle = -2;

// Handle types (HandleAlloc, HandleFree, ErrorGet, AttrGet/AttrSet targets).
constexpr uint32_t HandleEnvironment = 1;
constexpr uint32_t HandleError = 2;
constexpr uint32_t HandleServiceContext = 3;
constexpr uint32_t HandleStatement = 4;
constexpr uint32_t HandleServer = 8;
constexpr uint32_t HandleSession = 9;

// Descriptor types.
constexpr uint32_t DescriptorParameter = 53;
constexpr uint32_t DescriptorEnqueueOptions = 57;
constexpr uint32_t DescriptorDequeueOptions = 58;
constexpr uint32_t DescriptorMessageProperties = 59;

// Attributes.
constexpr uint32_t AttrDataSize = 1;
constexpr uint32_t AttrDataType = 2;
constexpr uint32_t AttrDisplaySize = 3;
constexpr uint32_t AttrName = 4;
constexpr uint32_t AttrPrecision = 5;
constexpr uint32_t AttrScale = 6;
constexpr uint32_t AttrServer = 6;  // on a service context
constexpr uint32_t AttrIsNull = 7;
constexpr uint32_t AttrPrefetchRows = 11;
constexpr uint32_t AttrParameterCount = 18;
constexpr uint32_t AttrStatementType = 24;
constexpr uint32_t AttrDequeueMode = 51;
constexpr uint32_t AttrNavigation = 52;
constexpr uint32_t AttrWait = 53;
constexpr uint32_t AttrPriority = 55;
constexpr uint32_t AttrDelay = 56;
constexpr uint32_t AttrExpiration = 57;
constexpr uint32_t AttrCorrelation = 58;

// Modes and options.
constexpr uint32_t ModeDefault = 0;
constexpr uint32_t ModeObject = 2;  // environment mode that queue payload objects need
constexpr uint32_t SyntaxNative = 1;
constexpr uint32_t StatementSelect = 1;
constexpr uint16_t FetchNext = 2;
constexpr uint16_t DurationSession = 10;
constexpr int TypeGetAll = 1;
constexpr uint16_t ObjectFreeForce = 1;
constexpr uint32_t NavigationFirst = 1;
constexpr uint32_t NavigationNext = 3;
constexpr uint32_t DequeueBrowse = 1;
constexpr uint32_t DequeueRemove = 3;
constexpr int32_t WaitForever = -1;
constexpr int32_t NoExpiration = -1;

// External data types of binds and defines.
constexpr uint16_t TypeCharacters = 1;      // not terminated; the returned length counts
constexpr uint16_t TypeFloat = 4;           // a double
constexpr uint16_t TypeTerminatedString = 5;  // NUL-terminated text
constexpr uint16_t TypeDate = 12;           // 7 bytes: century, year, month, day, hour, minute, second

// Error codes the keywords look for.
constexpr int32_t ErrorDequeueTimeout = 25228;

using EnvCreate = Status (*)(void** environment, uint32_t mode, void* context,
                             void* (*allocate)(void*, size_t), void* (*reallocate)(void*, void*, size_t),
                             void (*release)(void*, void*), size_t extraMemory, void** userMemory);
using Logon = Status (*)(void* environment, void* error, void** serviceContext, const unsigned char* user,
                         uint32_t userLength, const unsigned char* password, uint32_t passwordLength,
                         const unsigned char* database, uint32_t databaseLength);
using ServerAttach = Status (*)(void* server, void* error, const unsigned char* link, int32_t linkLength,
                                uint32_t mode);
using ServerDetach = Status (*)(void* server, void* error, uint32_t mode);
using Logoff = Status (*)(void* serviceContext, void* error);
using AttrGet = Status (*)(const void* target, uint32_t targetType, void* value, uint32_t* size,
                           uint32_t attribute, void* error);
using AttrSet = Status (*)(void* target, uint32_t targetType, void* value, uint32_t size, uint32_t attribute,
                           void* error);
using DescriptorAlloc = Status (*)(const void* parent, void** descriptor, uint32_t type, size_t extraMemory,
                                   void** userMemory);
using DescriptorFree = Status (*)(void* descriptor, uint32_t type);
using HandleAlloc = Status (*)(const void* parent, void** handle, uint32_t type, size_t extraMemory,
                               void** userMemory);
using HandleFree = Status (*)(void* handle, uint32_t type);
using ParamGet = Status (*)(const void* handle, uint32_t handleType, void* error, void** parameter,
                            uint32_t position);
using BindByName = Status (*)(void* statement, void** bind, void* error, const unsigned char* placeholder,
                              int32_t placeholderLength, void* value, int32_t valueSize, uint16_t type,
                              void* indicator, uint16_t* length, uint16_t* returnCode, uint32_t maxElements,
                              uint32_t* currentElements, uint32_t mode);
using BindByPos = Status (*)(void* statement, void** bind, void* error, uint32_t position, void* value,
                             int32_t valueSize, uint16_t type, void* indicator, uint16_t* length,
                             uint16_t* returnCode, uint32_t maxElements, uint32_t* currentElements,
                             uint32_t mode);
using DefineByPos = Status (*)(void* statement, void** define, void* error, uint32_t position, void* value,
                               int32_t valueSize, uint16_t type, void* indicator, uint16_t* returnedLength,
                               uint16_t* returnCode, uint32_t mode);
using StmtExecute = Status (*)(void* serviceContext, void* statement, void* error, uint32_t iterations,
                               uint32_t rowOffset, const void* snapshotIn, void* snapshotOut, uint32_t mode);
using StmtFetch2 = Status (*)(void* statement, void* error, uint32_t rows, uint16_t orientation,
                              int32_t offset, uint32_t mode);
using StmtPrepare = Status (*)(void* statement, void* error, const unsigned char* text, uint32_t length,
                               uint32_t language, uint32_t mode);
using AQDeq = Status (*)(void* serviceContext, void* error, const unsigned char* queue, void* options,
                         void* properties, void* payloadType, void** payload, void** indicator,
                         void** messageId, uint32_t flags);
using AQEnq = Status (*)(void* serviceContext, void* error, const unsigned char* queue, void* options,
                         void* properties, void* payloadType, void** payload, void** indicator,
                         void** messageId, uint32_t flags);
using TransCommit = Status (*)(void* serviceContext, void* error, uint32_t flags);
using TransRollback = Status (*)(void* serviceContext, void* error, uint32_t flags);
using ObjectFree = Status (*)(void* environment, void* error, void* instance, uint16_t flags);
using TypeByName = Status (*)(void* environment, void* error, const void* serviceContext,
                              const unsigned char* schema, uint32_t schemaLength, const unsigned char* type,
                              uint32_t typeLength, const unsigned char* version, uint32_t versionLength,
                              uint16_t duration, int option, void** typeObject);
using StringPtr = unsigned char* (*)(void* environment, const void* string);
using StringAssignText = Status (*)(void* environment, void* error, const unsigned char* text, uint32_t length,
                                    void** string);
using ErrorGet = Status (*)(void* handle, uint32_t record, unsigned char* sqlState, int32_t* code,
                            unsigned char* buffer, uint32_t bufferSize, uint32_t type);

// The queue payload: an object with one text field.
struct Message {
    void* text;  // the string object, null until assigned
};
// Its null indicator: the object's and the field's.
struct MessageIndicator {
    int16_t object;
    int16_t text;
};

}  // namespace zeloci

}  // extern "C"
