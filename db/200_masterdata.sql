-- Views, functions and grid captions of the material, category and unit windows.

-- ---------------------------------------------------------------- categories

-- Every category, voided ones included; Rec_No keeps the order of entry.
create or replace view uv_TypeTree as
select TypeTree_ID, Parent_ID, Type_Name, Is_Deleted, Record_Number as Rec_No
  from TypeTree;

-- ---------------------------------------------------------------- units

-- Live units of live unit types, with their type's name. A voided unit is no longer
-- offered to materials and its name may be used again.
create or replace view uv_UnitFull as
select u.Unit_ID, u.UnitType_ID, t.UnitType_Name, u.Unit_Name, u.Multiple, u.Remark,
       u.Is_Deleted, u.Record_Number
  from Unit u
  join UnitType t on t.UnitType_ID = u.UnitType_ID
 where not coalesce(u.Is_Deleted, false)
   and not coalesce(t.Is_Deleted, false);

-- ---------------------------------------------------------------- materials

-- Live materials with their category and unit names (the material list, the documents'
-- material look-ups and the uniqueness of codes and names).
create or replace view uv_Material as
select m.Material_ID, m.Material_No, m.Material_Name, m.TypeTree_ID, t.Type_Name,
       m.Unit_ID, u.Unit_Name,
       m.Std_Price, m.Retail_Price, m.Member_Price, m.Wholesale_Price,
       m.Wholesale1_Price, m.Wholesale2_Price, m.Wholesale3_Price,
       m.Start_Date, m.Finish_Date, m.Promotion_Price,
       m.Singer, m.Remark, m.Is_Deleted, m.Material_Type
  from Material m
  left join TypeTree t on t.TypeTree_ID = m.TypeTree_ID
  left join Unit u on u.Unit_ID = m.Unit_ID
 where not coalesce(m.Is_Deleted, false);

-- Voided materials, same columns.
create or replace view uv_MaterialX as
select m.Material_ID, m.Material_No, m.Material_Name, m.TypeTree_ID, t.Type_Name,
       m.Unit_ID, u.Unit_Name,
       m.Std_Price, m.Retail_Price, m.Member_Price, m.Wholesale_Price,
       m.Wholesale1_Price, m.Wholesale2_Price, m.Wholesale3_Price,
       m.Start_Date, m.Finish_Date, m.Promotion_Price,
       m.Singer, m.Remark, m.Is_Deleted, m.Material_Type
  from Material m
  left join TypeTree t on t.TypeTree_ID = m.TypeTree_ID
  left join Unit u on u.Unit_ID = m.Unit_ID
 where coalesce(m.Is_Deleted, false);

-- One row per label to print: the material's data repeated p_count times.
create or replace function usp_PrintMaterial(p_material_id varchar, p_count integer)
returns table (Label_No integer, Material_ID varchar, Material_No citext, Material_Name citext,
               Type_Name citext, Unit_Name citext, Std_Price numeric, Retail_Price numeric,
               Member_Price numeric, Wholesale_Price numeric, Promotion_Price numeric,
               Start_Date timestamp(0), Finish_Date timestamp(0), Singer varchar, Remark text)
language sql
stable
as $$
    select n.Label_No, m.Material_ID, m.Material_No, m.Material_Name, t.Type_Name, u.Unit_Name,
           m.Std_Price, m.Retail_Price, m.Member_Price, m.Wholesale_Price, m.Promotion_Price,
           m.Start_Date, m.Finish_Date, m.Singer, m.Remark
      from Material m
      left join TypeTree t on t.TypeTree_ID = m.TypeTree_ID
      left join Unit u on u.Unit_ID = m.Unit_ID
     cross join generate_series(1, greatest(coalesce(p_count, 0), 0)) as n(Label_No)
     where m.Material_ID = p_material_id
     order by n.Label_No
$$;

-- ---------------------------------------------------------------- grid captions

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('Material', 'Material_ID',      '商品ID'),
    ('Material', 'Material_No',      '商品编码'),
    ('Material', 'Material_Name',    '商品名称'),
    ('Material', 'TypeTree_ID',      '类别ID'),
    ('Material', 'Type_Name',        '商品类别'),
    ('Material', 'Unit_ID',          '单位ID'),
    ('Material', 'Unit_Name',        '单位'),
    ('Material', 'Std_Price',        '标准成本价'),
    ('Material', 'Retail_Price',     '零售价'),
    ('Material', 'Member_Price',     '会员价'),
    ('Material', 'Wholesale_Price',  '批发价'),
    ('Material', 'Wholesale1_Price', '一级批发价'),
    ('Material', 'Wholesale2_Price', '二级批发价'),
    ('Material', 'Wholesale3_Price', '三级批发价'),
    ('Material', 'Start_Date',       '促销开始日期'),
    ('Material', 'Finish_Date',      '促销结束日期'),
    ('Material', 'Promotion_Price',  '促销价'),
    ('Material', 'Singer',           '歌手'),
    ('Material', 'Remark',           '备注'),
    ('Material', 'Is_Deleted',       '已作废'),
    ('Material', 'Material_Type',    '商品类型');
