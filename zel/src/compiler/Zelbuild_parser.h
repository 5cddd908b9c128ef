// What the compiler's statement parsers share: the token ids of the statement
// words and the numbers of the messages they report (the texts live in the
// host's message table).
#pragma once

#include <cstdint>

namespace zelbuildmsg {
// Callers pass one of these numbers with a printf-style suffix that names the offending token, so
// the text behind a number has to read on into it: ParameterType, for example, is followed by "
// but got 'x'".
inline constexpr int32_t ArrayBoundsNotConstant = 1;
inline constexpr int32_t ExpectedCommaOrBracket = 2;
inline constexpr int32_t ArrayDimensions = 3;
inline constexpr int32_t ArrayBoundsOrder = 4;
// Comes from counting commas between the brackets: nine commas (ten dimensions) pass, ten commas
// are reported.
inline constexpr int32_t TooManyArrayParameterDimensions = 5;
inline constexpr int32_t ArrayParameterNotByReference = 6;
inline constexpr int32_t ConditionNotBoolean = 9;
// Chosen over FunctionResultOutsideBody when the function's name is not followed by '=', so the
// text can tell a misplaced call from a misplaced assignment.
inline constexpr int32_t FunctionResultAsCommand = 10;
inline constexpr int32_t CannotClear = 11;
inline constexpr int32_t ConstantNotConstant = 13;
inline constexpr int32_t ConstantTypeMissing = 14;
inline constexpr int32_t EndWithoutBegin = 17;
inline constexpr int32_t BeginWithoutEnd = 18;
inline constexpr int32_t ExpectedCommandOrFunction = 31;
inline constexpr int32_t ExpectedStatement = 32;
inline constexpr int32_t ParameterSeparator = 33;
inline constexpr int32_t ForEndNotInteger = 35;
// The suffix supplies the parameter's position and the command word, as in " 2 of inc", so one
// number serves each parameter.
inline constexpr int32_t ExpectedIntegerParameter = 38;
inline constexpr int32_t ExpectedKeyword = 40;
inline constexpr int32_t ParameterType = 42;
inline constexpr int32_t InitialValueType = 44;
inline constexpr int32_t AssignmentType = 45;
inline constexpr int32_t SessionValueNotString = 46;
inline constexpr int32_t ForDirection = 51;
inline constexpr int32_t FileNotLoaded = 54;
inline constexpr int32_t NotALibrary = 55;
inline constexpr int32_t LibraryNameNotConstant = 56;
inline constexpr int32_t FileNotWritten = 57;
inline constexpr int32_t FunctionType = 58;
inline constexpr int32_t FunctionResultOutsideBody = 59;
inline constexpr int32_t ForStartNotInteger = 65;
inline constexpr int32_t NameNotValid = 68;
inline constexpr int32_t LineTooLong = 74;
// The list is not strictly in numeric order, so look through all of it before giving a new message
// a number.
inline constexpr int32_t LibraryNotFirst = 72;
inline constexpr int32_t LibraryNameMissing = 73;
inline constexpr int32_t LibraryRepeated = 75;
inline constexpr int32_t NotAssignable = 78;
inline constexpr int32_t InternalError = 85;
inline constexpr int32_t AssignmentExpressionType = 87;
inline constexpr int32_t ReturnOutsideRoutine = 88;
inline constexpr int32_t SessionNameNotString = 89;
inline constexpr int32_t TooManyParameters = 93;
inline constexpr int32_t UnexpectedToken = 95;
inline constexpr int32_t UntilNotBoolean = 99;
inline constexpr int32_t WhileNotBoolean = 100;
inline constexpr int32_t NestingTooDeep = 102;
inline constexpr int32_t DebugRemoved = 300;
inline constexpr int32_t EmptyAfterDo = 301;
inline constexpr int32_t EmptyAfterElse = 302;
inline constexpr int32_t EmptyAfterFor = 303;
inline constexpr int32_t EmptyAfterRepeat = 304;
inline constexpr int32_t EmptyAfterThen = 305;
// Reported as a warning: an empty routine is still compiled down to its return instruction and can
// be called.
inline constexpr int32_t EmptyBlock = 306;
inline constexpr int32_t GotoInRoutine = 308;
inline constexpr int32_t LabelInRoutine = 309;
// A warning as well; the use statement is then passed over and the rest of the file compiles
// normally.
inline constexpr int32_t LibraryAlreadyUsed = 311;
}  // namespace zelbuildmsg

// Token ids of the compiler keywords and auxiliary words that statements use.
namespace zelword {
// A token's id holds either one of these or a tokenid value, and parsers compare the same field
// with both, so the two sets must not overlap.
inline constexpr int32_t Begin = 300;
// Some values here equal message numbers, such as Begin and DebugRemoved at 300. That does no
// harm, because a token id is never passed as a message number.
inline constexpr int32_t End = 301;
inline constexpr int32_t Integer = 302;
inline constexpr int32_t Boolean = 303;
inline constexpr int32_t String = 304;
inline constexpr int32_t Constant = 305;
inline constexpr int32_t Inc = 306;
inline constexpr int32_t Dec = 307;
inline constexpr int32_t Clear = 308;
inline constexpr int32_t Set = 309;
inline constexpr int32_t Ordered = 310;
inline constexpr int32_t Label = 311;
inline constexpr int32_t LabelRef = 312;
inline constexpr int32_t Subroutine = 313;
inline constexpr int32_t SubroutineRef = 314;
inline constexpr int32_t Goto = 315;
inline constexpr int32_t Gosub = 316;
inline constexpr int32_t Trap = 317;
inline constexpr int32_t Procedure = 318;
inline constexpr int32_t Function = 319;
inline constexpr int32_t Call = 320;
inline constexpr int32_t Return = 321;
inline constexpr int32_t If = 322;
inline constexpr int32_t IfError = 323;
inline constexpr int32_t For = 324;
inline constexpr int32_t While = 325;
inline constexpr int32_t Repeat = 326;
inline constexpr int32_t EndLoop = 327;
inline constexpr int32_t NextLoop = 328;
inline constexpr int32_t Draw = 329;
inline constexpr int32_t Library = 330;
inline constexpr int32_t UseLibraryFile = 331;

inline constexpr int32_t Debug = 118;  // the debug command, dropped without debug information
// The pseudo-keywords that carry the draw items' signatures and instructions.
inline constexpr int32_t DrawBox = 129;
inline constexpr int32_t DrawCup = 130;
inline constexpr int32_t DrawText = 131;

inline constexpr int32_t Do = 600;
inline constexpr int32_t Then = 601;
inline constexpr int32_t To = 602;
inline constexpr int32_t DownTo = 603;
inline constexpr int32_t Else = 605;
inline constexpr int32_t Until = 606;
inline constexpr int32_t Cup = 607;
inline constexpr int32_t High = 608;
inline constexpr int32_t Low = 609;
inline constexpr int32_t Inv = 610;
inline constexpr int32_t Box = 611;
// In a parameter list it stays in force over commas and ends at the next semicolon, so one word
// can cover several names of the same type.
inline constexpr int32_t ByRef = 614;
inline constexpr int32_t DefaultValue = 615;
}  // namespace zelword

