LOGON {A}
DISPLAY A&
  B
@SET(X, 1 + 2 * (3 - A))
! comment
@IF(A = 1 AND B = 2)
