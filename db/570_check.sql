-- Check sheets (PD): the differences of the counted lines become stock lines, and the views of
-- the check sheet search.

-- x to n decimals, ties to even, as the check windows round their differences.
create or replace function udf_RoundHalfEven(x numeric, n integer)
returns numeric
language sql
immutable
as $$
    select round(case when abs(y - trunc(y)) = 0.5 then 2 * round(y / 2) else round(y) end
                 / power(10::numeric, n), n)
      from (select x * power(10::numeric, n) as y) t
$$;

-- Refuses what usp_BaseOperate would not post (udf_PostingRefusal, 307_posting.sql), a
-- material counted twice and NaN counts. Locks the stock row of every counted line (warehouse,
-- material, colour, spec order, as the posting does), takes its quantity as the line's book
-- quantity and the count less that, to 5 decimals as the windows keep it, as the difference,
-- and writes one OperateDtl line per difference that is not 0, priced at the cost price the
-- posting will book it at; earlier lines of the sheet are replaced. Runs in the caller's
-- transaction before usp_BaseOperate posts the sheet (which runs it again), so the posted sheet
-- always ends at the counted quantities. Stock rows made here only to be locked are removed.
create or replace function usp_CreateCheckDetail(p_OperateMstID varchar)
returns table (Status text)
language plpgsql
as $$
declare
    h      OperateMst%rowtype;
    r      record;
    k      record;
    v_made varchar[] := '{}';
    v_refusal text;
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID for update;
    v_refusal := coalesce(udf_PostingRefusal(h),
                          case when h.Code_Type <> 'PD' then '单据编号不正确，无法结算！' end);
    if v_refusal is not null then
        return query select v_refusal;
        return;
    end if;
    if exists (select 1 from CheckDtl c
                where c.OperateMst_ID = p_OperateMstID
                  and not exists (select 1 from Material m where m.Material_ID = c.Material_ID)) then
        return query select '单据中有不存在的商品，无法结算！'::text;
        return;
    end if;
    if exists (select 1 from CheckDtl where OperateMst_ID = p_OperateMstID and Check_Qty = 'NaN') then
        return query select '单据中有无效的数值，无法结算！'::text;
        return;
    end if;
    for r in select '商品 "' || m.Material_Name || '  ' || d.Color || '  ' || d.Spec || '" 不允许重复出现！' as Message
               from CheckDtl d
               join Material m on m.Material_ID = d.Material_ID
              where d.OperateMst_ID = p_OperateMstID
              group by d.Material_ID, m.Material_Name, d.Color, d.Spec
             having count(*) > 1
              limit 1
    loop
        return query select r.Message::text;
        return;
    end loop;

    for r in select CheckDtl_ID, Material_ID, Color, Spec, coalesce(Check_Qty, 0) as Check_Qty
               from CheckDtl
              where OperateMst_ID = p_OperateMstID
              order by Material_ID, Color, Spec
    loop
        insert into Store (Department_ID, Material_ID, Color, Spec)
        values (h.Department_ID, r.Material_ID, r.Color, r.Spec)
        on conflict (Department_ID, Material_ID, Color, Spec) do update set Qty = Store.Qty
        returning Store_ID, Qty, xmax = 0 as Made into k;
        if k.Made then
            v_made := v_made || k.Store_ID;
        end if;
        update CheckDtl set Store_Qty = k.Qty, Qty = udf_RoundHalfEven(r.Check_Qty - k.Qty, 5)
         where CheckDtl_ID = r.CheckDtl_ID;
    end loop;

    delete from OperateDtl where OperateMst_ID = p_OperateMstID;
    insert into OperateDtl (OperateMst_ID, Material_ID, Unit_ID, Color, Spec, Qty, Price, Amount, Remark)
    select c.OperateMst_ID, c.Material_ID, c.Unit_ID, c.Color, c.Spec, c.Qty, p.Price,
           round(c.Qty * p.Price, 6), c.Remark
      from CheckDtl c
      left join Store s on s.Department_ID = h.Department_ID and s.Material_ID = c.Material_ID
                       and s.Color = c.Color and s.Spec = c.Spec
      left join Material m on m.Material_ID = c.Material_ID
     cross join lateral (select round(case when s.Store_ID is null or (s.Qty = 0 and s.Price = 0)
                                           then coalesce(m.Std_Price, 0)
                                           else coalesce(s.Price, 0) end, 6) as Price) p
     where c.OperateMst_ID = p_OperateMstID
       and c.Qty <> 0
     order by c.Record_Number;
    delete from Store s
     where s.Store_ID = any (v_made)
       and not exists (select 1 from OperateDtl d
                        where d.OperateMst_ID = p_OperateMstID and d.Material_ID = s.Material_ID
                          and d.Color = s.Color and d.Spec = s.Spec);
    return query select ''::text;
end
$$;

create or replace view uv_CheckMst as
select m.OperateMst_ID, m.Department_ID, m.Is_Hung, m.Flow_No, m.Operate_No, m.Operate_Date,
       coalesce(t.Store_Qty, 0) as Store_Qty, coalesce(t.Check_Qty, 0) as Check_Qty,
       coalesce(t.Qty, 0) as Qty, m.Operator, m.Remark, d.Department_Name, m.Creator,
       m.Create_Time
  from OperateMst m
  left join Department d on d.Department_ID = m.Department_ID
  left join (select c.OperateMst_ID, sum(c.Store_Qty) as Store_Qty, sum(c.Check_Qty) as Check_Qty,
                    sum(c.Qty) as Qty
               from CheckDtl c
              group by c.OperateMst_ID) t on t.OperateMst_ID = m.OperateMst_ID
 where m.Code_Type = 'PD';

create or replace view uv_CheckDtlEx as
select c.CheckDtl_ID, c.OperateMst_ID, c.Material_ID, c.Record_Number, mt.Material_No,
       mt.Material_Name, u.Unit_Name, c.Color, c.Spec, c.Store_Qty, c.Check_Qty, c.Qty, c.Remark
  from CheckDtl c
  join OperateMst m on m.OperateMst_ID = c.OperateMst_ID
  left join Material mt on mt.Material_ID = c.Material_ID
  left join Unit u on u.Unit_ID = c.Unit_ID
 where m.Code_Type = 'PD';

create or replace view uv_CheckFull as
select m.OperateMst_ID, m.Department_ID, m.Is_Hung, m.Flow_No, m.Operate_No, m.Operate_Date,
       m.Operator, c.CheckDtl_ID, c.Material_ID, c.Record_Number, mt.Material_No,
       mt.Material_Name, u.Unit_Name, c.Color, c.Spec, c.Store_Qty, c.Check_Qty, c.Qty,
       c.Remark, d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  join CheckDtl c on c.OperateMst_ID = m.OperateMst_ID
  left join Department d on d.Department_ID = m.Department_ID
  left join Material mt on mt.Material_ID = c.Material_ID
  left join Unit u on u.Unit_ID = c.Unit_ID
 where m.Code_Type = 'PD';

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('Check', 'Operate_No',      '盘点单号'),
    ('Check', 'Operate_Date',    '盘点日期'),
    ('Check', 'Operator',        '盘点人'),
    ('Check', 'Department_Name', '仓库'),
    ('Check', 'Creator',         '制单人'),
    ('Check', 'Create_Time',     '制单时间'),
    ('Check', 'Material_No',     '商品编码'),
    ('Check', 'Material_Name',   '商品名称'),
    ('Check', 'Unit_Name',       '单位'),
    ('Check', 'Color',           '颜色'),
    ('Check', 'Spec',            '规格'),
    ('Check', 'Store_Qty',       '库存数量'),
    ('Check', 'Check_Qty',       '实盘数量'),
    ('Check', 'Qty',             '盈亏数量'),
    ('Check', 'Remark',          '备注');
