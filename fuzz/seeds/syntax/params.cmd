@COPY(TEXT, 2, 5) @@ note
@CONCAT(A, "x,y", `q`, {B})
@DRAW(BOX,1,2,3,4,HIGH,"t")
@FORM(1,2,3,V,4,5,6,W)
