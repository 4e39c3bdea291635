-- Views of the stock-in (RK) and stock-out (CK) searches: a master view (one row per document),
-- a detail view (its lines) and a full view (one row per line with the header's columns).

create or replace view uv_StoreInMst as
select OperateMst_ID, Department_ID, Is_Hung, Flow_No, Operate_No, Operate_Date, Operate_Type,
       Qty, Amount, Operator, Remark, Department_Name, Creator, Create_Time
  from uv_DocumentHead
 where Code_Type = 'RK';

create or replace view uv_StoreInDtl as
select OperateDtl_ID, OperateMst_ID, Material_ID, Record_Number, Material_No, Material_Name,
       Unit_Name, Color, Spec, Qty, Price, Amount, Remark
  from uv_DocumentLine
 where Code_Type = 'RK';

create or replace view uv_StoreInFull as
select OperateMst_ID, Department_ID, Is_Hung, Flow_No, Operate_No, Operate_Date, Operate_Type,
       Operator, OperateDtl_ID, Material_ID, Record_Number, Material_No, Material_Name,
       Unit_Name, Color, Spec, Qty, Price, Amount, Remark, Department_Name, Creator,
       Create_Time
  from uv_DocumentFull
 where Code_Type = 'RK';

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('StoreIn', 'Operate_No',      '入库单号'),
    ('StoreIn', 'Operate_Date',    '入库日期'),
    ('StoreIn', 'Operate_Type',    '入库类别'),
    ('StoreIn', 'Operator',        '业务员'),
    ('StoreIn', 'Department_Name', '仓库'),
    ('StoreIn', 'Creator',         '制单人'),
    ('StoreIn', 'Create_Time',     '制单时间'),
    ('StoreIn', 'Material_No',     '商品编码'),
    ('StoreIn', 'Material_Name',   '商品名称'),
    ('StoreIn', 'Unit_Name',       '单位'),
    ('StoreIn', 'Color',           '颜色'),
    ('StoreIn', 'Spec',            '规格'),
    ('StoreIn', 'Qty',             '数量'),
    ('StoreIn', 'Price',           '价格'),
    ('StoreIn', 'Amount',          '金额'),
    ('StoreIn', 'Remark',          '备注');

create or replace view uv_StoreOutMst as
select OperateMst_ID, Department_ID, Is_Hung, Flow_No, Operate_No, Operate_Date, Operate_Type,
       Qty, Amount, Operator, Remark, Department_Name, Creator, Create_Time
  from uv_DocumentHead
 where Code_Type = 'CK';

create or replace view uv_StoreOutDtl as
select OperateDtl_ID, OperateMst_ID, Material_ID, Record_Number, Material_No, Material_Name,
       Unit_Name, Color, Spec, Qty, Price, Amount, Remark
  from uv_DocumentLine
 where Code_Type = 'CK';

create or replace view uv_StoreOutFull as
select OperateMst_ID, Department_ID, Is_Hung, Flow_No, Operate_No, Operate_Date, Operate_Type,
       Operator, OperateDtl_ID, Material_ID, Record_Number, Material_No, Material_Name,
       Unit_Name, Color, Spec, Qty, Price, Amount, Remark, Department_Name, Creator,
       Create_Time
  from uv_DocumentFull
 where Code_Type = 'CK';

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('StoreOut', 'Operate_No',      '出库单号'),
    ('StoreOut', 'Operate_Date',    '出库日期'),
    ('StoreOut', 'Operate_Type',    '出库类别'),
    ('StoreOut', 'Operator',        '业务员'),
    ('StoreOut', 'Department_Name', '仓库'),
    ('StoreOut', 'Creator',         '制单人'),
    ('StoreOut', 'Create_Time',     '制单时间'),
    ('StoreOut', 'Material_No',     '商品编码'),
    ('StoreOut', 'Material_Name',   '商品名称'),
    ('StoreOut', 'Unit_Name',       '单位'),
    ('StoreOut', 'Color',           '颜色'),
    ('StoreOut', 'Spec',            '规格'),
    ('StoreOut', 'Qty',             '数量'),
    ('StoreOut', 'Price',           '价格'),
    ('StoreOut', 'Amount',          '金额'),
    ('StoreOut', 'Remark',          '备注');
