'{C}' + #65 $41 <> NOT 0 XOR ((1)) | 2 & 3 ^ 4
@CHECK(ON)
@CAT
@TITLE
!$$$$!
